#pragma once
// Runs a test with a given site address ("" for none) and returns to the build's own on exit.
#include "shared/site_address.h"

class ScopedSiteAddress {
public:
    explicit ScopedSiteAddress(const QString& root) { shared::set_site_root_for_tests(root); }
    ScopedSiteAddress(const ScopedSiteAddress&) = delete;
    ScopedSiteAddress& operator=(const ScopedSiteAddress&) = delete;
    ~ScopedSiteAddress() { shared::set_site_root_for_tests(std::nullopt); }
};

inline const QString TEST_SITE = QStringLiteral("https://site.example.test");
