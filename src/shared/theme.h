#pragma once
// The eight theme palettes of the appearance settings: 17 colour roles per theme, and the test
// that tells the three dark themes from the light ones. Pure tables, safe on any thread.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace shared {

// Map from colour role to "#rrggbb", in the fixed role order. Each call of theme_palette returns a
// fresh copy that the caller may change.
class ThemePalette {
public:
    using Entry = std::pair<QString, QString>;

    ThemePalette() = default;
    explicit ThemePalette(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    bool contains(const QString& role) const;
    // The role's colour, or `fallback` when the palette has no such role.
    QString value(const QString& role, const QString& fallback = QString()) const;
    QString operator[](const QString& role) const { return value(role); }
    // Sets a role's colour; a new role is appended at the end.
    void set(const QString& role, const QString& colour);
    void remove(const QString& role);
    QStringList roles() const;
    std::size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }

    bool operator==(const ThemePalette& other) const = default;

private:
    std::vector<Entry> entries_;
};

// The 17 role names in palette order.
const QStringList& theme_palette_roles();

// Theme keys in the order the appearance dialog lists them, with their labels.
struct ThemeChoice {
    QString label;
    QString key;
};
const std::vector<ThemeChoice>& theme_choices();

// The palette of a theme key: empty means "dark_graphite"; the key is lower-cased (not trimmed);
// "dark_night" and every unknown key give the "News Paper" palette.
ThemePalette theme_palette(const QString& theme);

// True for "dark_graphite", "dark_forest" and "dark_slate", after trimming and lower-casing.
bool is_dark_theme(const QString& theme);

}  // namespace shared
