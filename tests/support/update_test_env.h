#pragma once
// A private data folder and temporary folder for updater tests (copy-forward switched off) and a
// fresh signing key trusted in code, for the life of the object. Include as
// "support/update_test_env.h".
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/scoped_env.h"
#include "support/update_signing.h"

namespace test_support {

class UpdateTestEnv {
public:
    explicit UpdateTestEnv(const QString& host = QStringLiteral("updates.example.test"), int port = 443,
                           const QString& ca_bundle = {})
        : trust_(trust_for(key, host, port, ca_bundle))
    {
        env_.set("VANTRELAPP_DATA_DIR", data.path());
        env_.set("KESTRAVA_DATA_DIR", data.path());
        // Downloads, scripts and sweeps use a temporary folder of this test alone.
        env_.set("TMPDIR", tmp.path());
        QFile marker(QDir(data.path()).filePath(".legacy_migration_disabled"));
        if (marker.open(QIODevice::WriteOnly)) {
            marker.write("off\n");
        }
    }

    QString data_file(const QString& name) const { return QDir(data.path()).filePath(name); }

    QTemporaryDir data;
    QTemporaryDir tmp;
    TestSigningKey key;

private:
    ScopedEnv env_;
    ScopedUpdateTrust trust_;
};

}  // namespace test_support
