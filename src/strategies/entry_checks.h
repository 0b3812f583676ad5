#pragma once
// The own rules of the option entry's templates (the structure guard's issues for spreads,
// straddles, strangles and condors), over the entered legs as the entry holds them.
#include <QString>
#include <QStringList>

#include <vector>

namespace strategies {

// An entered option leg: side and right as typed ("buy", "call"), the strike (0 when not
// entered) and the expiration's text.
struct EntryLeg {
    QString side;
    QString right;
    double strike = 0.0;
    QString expiration;
};

// True when the legs carry more than one distinct non-empty expiration text (trimmed).
bool shared_expiration_issue(const std::vector<EntryLeg>& legs);

namespace detail {

// A template's rows (its `checks`): the vertical spreads' shared expiration, distinct strikes
// and strike order, the straddle's and strangle's strikes, the condor's strike ladder.
void call_spread_checks(const std::vector<EntryLeg>& legs, QStringList& issues);
void put_spread_checks(const std::vector<EntryLeg>& legs, QStringList& issues);
void straddle_checks(const std::vector<EntryLeg>& legs, QStringList& issues);
void strangle_checks(const std::vector<EntryLeg>& legs, QStringList& issues);
void iron_condor_checks(const std::vector<EntryLeg>& legs, QStringList& issues);

}  // namespace detail

}  // namespace strategies
