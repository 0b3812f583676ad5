/*
 * Holds the colours of all themes in one table, with a row per role and a column per theme, and
 * builds a ThemePalette from one column on request. The palette is an ordered list of role and
 * colour pairs that callers get by value, so changing one does not touch the table. A new theme
 * needs a Column before COLUMN_COUNT, a colour in every row, an entry in KEYED and one in
 * theme_choices.
 */
#include "shared/theme.h"

#include <array>

namespace shared {

namespace {

// Column order of the colour table below.
enum Column { NIGHT, SLATE, GRAPHITE, FOREST, DAY, WARM, OCEAN, SAND, COLUMN_COUNT };

// The colours must stand in the order of Column, since they are picked by index. A row with too
// few still compiles and leaves null pointers at its end, which would come out as empty colours.
struct RoleRow {
    const char* role;
    std::array<const char*, COLUMN_COUNT> colours;
};

// clang-format off
const RoleRow PALETTE_TABLE[] = {
    {"background",           {"#ece7dc", "#020617", "#0f1216", "#0e1714", "#f3f4f6", "#fdfcfb", "#edf4fb", "#f8f4eb"}},
    {"surface",              {"#f7f3ea", "#081122", "#141a22", "#13221d", "#ffffff", "#ffffff", "#ffffff", "#fffdf8"}},
    {"card",                 {"#fbf8f0", "#0b1528", "#18212b", "#172a24", "#ffffff", "#ffffff", "#ffffff", "#fffdf8"}},
    {"border",               {"#c7bdab", "#1e293b", "#2a3442", "#28433a", "#d1d5db", "#e5e7eb", "#c9d8e6", "#d9ccb7"}},
    {"accent",               {"#4d5a6d", "#38bdf8", "#5fa0ff", "#52c18c", "#2563eb", "#f97316", "#0b7dbd", "#a0672a"}},
    {"accent_hover",         {"#3d4b5d", "#0ea5e9", "#4a8eeb", "#3fac79", "#1d4ed8", "#ea580c", "#08679d", "#8a5421"}},
    {"text",                 {"#1f2328", "#e5e7eb", "#e7edf5", "#e2f2ea", "#111827", "#1f2933", "#102a43", "#2f271b"}},
    {"muted",                {"#5d646e", "#8aa0ba", "#95a3b6", "#95b8a9", "#6b7280", "#7b8794", "#486581", "#6e6253"}},
    {"button_bg",            {"#4d5a6d", "#1e293b", "#243345", "#1f3b31", "#2563eb", "#f97316", "#0b7dbd", "#a0672a"}},
    {"button_bg_hover",      {"#3d4b5d", "#0f172a", "#31465f", "#2b5245", "#1d4ed8", "#ea580c", "#08679d", "#8a5421"}},
    {"button_text",          {"#f5f1e6", "#e5e7eb", "#f2f6fc", "#ecfff6", "#f9fafb", "#fff7ed", "#f8fbff", "#fff7ec"}},
    {"danger",               {"#b84f4f", "#f97373", "#ef6b73", "#e47a7a", "#dc2626", "#ef4444", "#c94a4a", "#c45252"}},
    {"table_selection_bg",   {"#c8d4e2", "#1f4f78", "#2b4f86", "#2a5e50", "#dbeafe", "#ffd9bf", "#cce8ff", "#f2d5ad"}},
    {"table_selection_text", {"#18222f", "#f8fbff", "#f5f9ff", "#ecfff6", "#10243e", "#3a2414", "#0b2942", "#3a2511"}},
    {"row_up_bg",            {"#e1f0e3", "#153426", "#173128", "#1c3f32", "#eaf7ef", "#e8f6e9", "#e6f6ed", "#e8f4e4"}},
    {"row_down_bg",          {"#f7dede", "#381f25", "#3a1f26", "#41242a", "#fdeced", "#fae9ea", "#fde9ea", "#f9e5e2"}},
    {"row_highlight_text",   {"#1f2328", "#e5e7eb", "#e7edf5", "#e2f2ea", "#111827", "#1f2933", "#102a43", "#2f271b"}},
};
// clang-format on

ThemePalette palette_of_column(Column column)
{
    // Filled in table order, so roles() of a fresh palette equals theme_palette_roles().
    std::vector<ThemePalette::Entry> entries;
    entries.reserve(std::size(PALETTE_TABLE));
    for (const RoleRow& row : PALETTE_TABLE) {
        entries.emplace_back(QString::fromLatin1(row.role), QString::fromLatin1(row.colours[column]));
    }
    return ThemePalette(std::move(entries));
}

}  // namespace

bool ThemePalette::contains(const QString& role) const
{
    // A linear search is enough for a table of this size and lets the entries keep their order.
    // Role names are compared case-sensitively.
    for (const Entry& e : entries_) {
        if (e.first == role) {
            return true;
        }
    }
    return false;
}

QString ThemePalette::value(const QString& role, const QString& fallback) const
{
    // The fallback is returned only when the role is missing; a role that was set to an empty
    // colour gives that empty string.
    for (const Entry& e : entries_) {
        if (e.first == role) {
            return e.second;
        }
    }
    return fallback;
}

void ThemePalette::set(const QString& role, const QString& colour)
{
    // An existing role is changed in place and keeps its position; a new one goes to the end. This
    // keeps each role unique, provided the entries were unique to begin with.
    for (Entry& e : entries_) {
        if (e.first == role) {
            e.second = colour;
            return;
        }
    }
    entries_.emplace_back(role, colour);
}

void ThemePalette::remove(const QString& role)
{
    // Does nothing when the role is not there. A role removed and then set again moves to the end
    // of the list.
    std::erase_if(entries_, [&](const Entry& e) { return e.first == role; });
}

QStringList ThemePalette::roles() const
{
    QStringList out;
    for (const Entry& e : entries_) {
        out << e.first;
    }
    return out;
}

const QStringList& theme_palette_roles()
{
    // Built once on first use from the first field of each table row, so a role added to the table
    // shows up here without further change.
    static const QStringList roles = [] {
        QStringList out;
        for (const RoleRow& row : PALETTE_TABLE) {
            out << QString::fromLatin1(row.role);
        }
        return out;
    }();
    return roles;
}

const std::vector<ThemeChoice>& theme_choices()
{
    // Pairs of display name and theme key. The first pair differs in kind from the others: "News
    // Paper" has the key "dark_night", although its column holds a light background (#ece7dc) with
    // dark text.
    static const std::vector<ThemeChoice> choices = {
        {QStringLiteral("News Paper"), QStringLiteral("dark_night")},
        {QStringLiteral("Dark Slate"), QStringLiteral("dark_slate")},
        {QStringLiteral("Dark Graphite"), QStringLiteral("dark_graphite")},
        {QStringLiteral("Dark Forest"), QStringLiteral("dark_forest")},
        {QStringLiteral("Light Day"), QStringLiteral("light_day")},
        {QStringLiteral("Light Warm"), QStringLiteral("light_warm")},
        {QStringLiteral("Light Ocean"), QStringLiteral("light_ocean")},
        {QStringLiteral("Light Sand"), QStringLiteral("light_sand")},
    };
    return choices;
}

ThemePalette theme_palette(const QString& theme)
{
    // An empty name means dark_graphite, which is not the same as an unknown name: that one ends
    // up at the NIGHT column below.
    const QString key = (theme.isEmpty() ? QStringLiteral("dark_graphite") : theme).toLower();
    static const std::pair<const char*, Column> KEYED[] = {
        {"dark_graphite", GRAPHITE}, {"dark_forest", FOREST}, {"dark_slate", SLATE}, {"light_day", DAY},
        {"light_ocean", OCEAN},      {"light_warm", WARM},    {"light_sand", SAND},
    };
    for (const auto& [name, column] : KEYED) {
        if (key == QLatin1String(name)) {
            return palette_of_column(column);
        }
    }
    // Serves "dark_night", which is deliberately absent from KEYED in effect, as well as names
    // that match nothing. A key missing from KEYED therefore shows the NIGHT colours without any
    // error.
    return palette_of_column(NIGHT);
}

bool is_dark_theme(const QString& theme)
{
    // Goes by a fixed list and not by the "dark_" prefix: "dark_night" gives false, in keeping
    // with its light background. A new dark theme has to be added here too.
    const QString key = theme.trimmed().toLower();
    return key == QLatin1String("dark_graphite") || key == QLatin1String("dark_forest") ||
           key == QLatin1String("dark_slate");
}

}  // namespace shared
