/*
 * Turns a theme palette and a UI scale into one Qt style sheet string. build_app_style_sheet
 * gathers the palette, scale, font sizes and derived colours in a Values record, then passes it
 * with a SheetWriter through helpers that each append a group of rules. The sheet relies on order:
 * broad rules come first and narrower ones of the same weight follow, so moving a helper call can
 * change which rule wins. The Application set adds rules for cards, group boxes, arrows and
 * disabled editors to what the Shared set has.
 */
#include "shared/app_style.h"

#include "shared/theme.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace shared {

namespace {

// Collects rules in order; Qt lets the later of two equal-weight rules win, so order matters.
class SheetWriter {
public:
    // Declarations are passed without their semicolon, which is added here. Nothing is checked or
    // merged: a selector passed twice appears twice, and for a property set in both blocks the
    // later one counts.
    void rule(const QString& selector, std::initializer_list<QString> declarations)
    {
        text_ += selector;
        text_ += QStringLiteral(" {\n");
        for (const QString& d : declarations) {
            text_ += QStringLiteral("    ");
            text_ += d;
            text_ += QStringLiteral(";\n");
        }
        text_ += QStringLiteral("}\n");
    }
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Unlike the shared list, this one also covers the date, time and plain-text editors.
// disabled_editor_rules splits it on a comma and one space, so a new entry must keep exactly that
// separator.
const QString EDITORS_APP =
    QStringLiteral("QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateTimeEdit, QDateEdit, QTimeEdit, "
                   "QTextEdit, QPlainTextEdit");
const QString EDITORS_SHARED = QStringLiteral("QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QTextEdit");
// Only the date and time editors are listed; the combo box gets its drop-down rule in arrow_rules.
const QString DROP_DOWNS = QStringLiteral("QDateTimeEdit::drop-down, QDateEdit::drop-down, QTimeEdit::drop-down");

struct Values {
    ThemePalette p;
    double s;
    AppStyleFontSizes fonts;
    QString sel_bg;
    QString sel_fg;
    QString font_family;
    bool dark_background = false;

    QString c(const char* role) const { return p.value(QString::fromLatin1(role)); }
    // Gives a scaled length with its unit: px(5) at scale 1.5 is 7.5, cut to "7px". Borders in the
    // sheet are written as a literal 1px instead, so they do not grow with the scale.
    QString px(int n) const { return QString::number(scaled_px(n, s)) + QStringLiteral("px"); }
};

// A family list as the sheet writes it: names with spaces quoted.
QString css_font_families(const QStringList& families)
{
    QStringList written;
    for (const QString& family : families) {
        written.push_back(family.contains(QLatin1Char(' ')) ? QLatin1Char('"') + family + QLatin1Char('"') : family);
    }
    return written.join(QStringLiteral(", "));
}

// Writes the rules that differ between macOS and other systems, plus the general button and editor
// look that later helpers refine. It must run before secondary_rules and ghost_and_danger_rules:
// QPushButton:hover weighs the same as QPushButton[kind="ghost"], so the kind rule wins only by
// coming later.
void platform_block(SheetWriter& w, const Values& v, AppStyleRules rules, bool mac)
{
    const bool app = rules == AppStyleRules::Application;
    const QString editors = app ? EDITORS_APP : EDITORS_SHARED;
    // Application editors share the window's background and stand out by their border alone;
    // shared ones take the surface colour.
    const QString editor_fill = app ? v.c("background") : v.c("surface");
    if (mac) {
        w.rule("QMenuBar", {"background-color: transparent", "color: " + v.c("text")});
        w.rule("QMenuBar::item", {"background: transparent", "padding: " + v.px(4) + " " + v.px(8)});
        w.rule("QMenuBar::item:selected", {"background-color: transparent", "color: " + v.c("accent")});
        w.rule("QMenu",
               {"background-color: " + v.c("surface"), "color: " + v.c("text"), "border: 1px solid " + v.c("border")});
        w.rule("QMenu::item", {"padding: " + v.px(5) + " " + v.px(18) + " " + v.px(5) + " " + v.px(12)});
        w.rule("QMenu::item:selected", {"background-color: " + v.sel_bg, "color: " + v.sel_fg});
        w.rule("QPushButton", {"padding: " + v.px(5) + " " + v.px(11), "border-radius: " + v.px(6),
                               "border: 1px solid " + v.c("border"), "background-color: " + v.c("button_bg"),
                               "color: " + v.c("button_text")});
        w.rule("QPushButton:hover", {"background-color: " + v.c("button_bg_hover")});
        w.rule("QPushButton:pressed", {"background-color: " + v.c("button_bg_hover")});
        w.rule("QPushButton:disabled",
               {"background-color: " + v.c("border"), "border: 1px solid " + v.c("border"), "color: " + v.c("muted")});
        w.rule(editors, {"background-color: " + editor_fill, "border: 1px solid " + v.c("border"),
                         "border-radius: " + v.px(5), "padding: " + v.px(3) + " " + v.px(6)});
        if (app) {
            // The right-hand corners repeat the editor's own radius, 5 here and 6 in the branch
            // for other systems, so that the filled drop-down does not cover the rounded border
            // with square corners. Change the two together.
            w.rule(DROP_DOWNS, {"subcontrol-origin: padding", "subcontrol-position: top right", "width: " + v.px(22),
                                "border-left: 1px solid " + v.c("border"), "background-color: " + v.c("background"),
                                "border-top-right-radius: " + v.px(5), "border-bottom-right-radius: " + v.px(5)});
        }
        w.rule("QCheckBox", {"spacing: " + v.px(6)});
        // The macOS set ends here, without rules for check box indicators or scroll bars; those
        // below are for other systems only.
        return;
    }
    w.rule("QMenuBar", {"background-color: " + v.c("surface"), "color: " + v.c("text")});
    w.rule("QMenuBar::item:selected", {"background-color: " + v.c("accent"), "color: " + v.c("button_text")});
    w.rule("QMenu", {"background-color: " + v.c("surface"), "border: 1px solid " + v.c("border")});
    w.rule("QMenu::item:selected", {"background-color: " + v.c("accent"), "color: " + v.c("button_text")});
    w.rule("QPushButton",
           {"padding: " + v.px(6) + " " + v.px(12), "border-radius: " + v.px(8), "border: 1px solid " + v.c("border"),
            "background-color: " + v.c("button_bg"), "color: " + v.c("button_text")});
    w.rule("QPushButton:hover", {"background-color: " + v.c("button_bg_hover")});
    w.rule("QPushButton:disabled",
           {"background-color: " + v.c("border"), "border: 1px solid " + v.c("border"), "color: " + v.c("muted")});
    w.rule(editors, {"background-color: " + editor_fill, "border: 1px solid " + v.c("border"),
                     "border-radius: " + v.px(6), "padding: " + v.px(4)});
    if (app) {
        w.rule(DROP_DOWNS, {"subcontrol-origin: padding", "subcontrol-position: top right", "width: " + v.px(24),
                            "border-left: 1px solid " + v.c("border"), "background-color: " + v.c("background"),
                            "border-top-right-radius: " + v.px(6), "border-bottom-right-radius: " + v.px(6)});
    }
    w.rule("QCheckBox", {"spacing: " + v.px(6)});
    w.rule("QCheckBox::indicator", {"width: " + v.px(16), "height: " + v.px(16), "border-radius: " + v.px(3),
                                    "border: 1px solid " + v.c("border"), "background-color: " + v.c("surface")});
    w.rule("QCheckBox::indicator:unchecked", {"background-color: " + v.c("surface")});
    w.rule("QCheckBox::indicator:checked",
           {"image: none", "background-color: " + v.c("accent"), "border: 1px solid " + v.c("accent")});
    w.rule("QCheckBox::indicator:disabled",
           {"background-color: " + v.c("background"), "border: 1px solid " + v.c("border")});
    w.rule("QScrollBar:vertical", {"background: " + v.c("surface"), "width: " + v.px(10), "margin: 0px"});
    w.rule("QScrollBar::handle:vertical",
           {"background: " + v.c("border"), "min-height: " + v.px(24), "border-radius: " + v.px(5)});
    // Zero height takes away the step buttons at both ends of the bar, leaving the handle and its
    // track.
    w.rule("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", {"height: 0px"});
}

void secondary_rules(SheetWriter& w, const Values& v, bool with_checked)
{
    w.rule("QPushButton[kind=\"secondary\"]", {"background-color: transparent", "color: " + v.c("text")});
    w.rule("QPushButton[kind=\"secondary\"]:hover", {"background-color: " + v.c("surface")});
    if (with_checked) {
        // The plain QPushButton:checked half reaches buttons that have no kind. A checked ghost or
        // danger button that is not hovered still keeps its own colours, because those kind rules
        // weigh the same and are written later.
        w.rule("QPushButton:checked, QPushButton[kind=\"secondary\"]:checked",
               {"background-color: " + v.c("accent"), "border: 1px solid " + v.c("accent"), "color: #ffffff"});
        w.rule(
            "QPushButton:checked:hover, QPushButton[kind=\"secondary\"]:checked:hover",
            {"background-color: " + v.c("accent_hover"), "border: 1px solid " + v.c("accent_hover"), "color: #ffffff"});
    }
    // Needed although a general QPushButton:disabled rule exists: the secondary kind rule has the
    // same weight and comes later, so without this a disabled secondary button would keep the
    // transparent fill and normal text colour. Standing after the checked rules, it also wins for
    // a button that is both checked and disabled.
    w.rule("QPushButton[kind=\"secondary\"]:disabled",
           {"background-color: " + v.c("surface"), "border: 1px solid " + v.c("border"), "color: " + v.c("muted")});
}

void ghost_and_danger_rules(SheetWriter& w, const Values& v)
{
    w.rule("QPushButton[kind=\"ghost\"]",
           {"background-color: transparent", "border: 1px solid " + v.c("border"), "color: " + v.c("muted")});
    w.rule("QPushButton[kind=\"ghost\"]:hover", {"background-color: " + v.c("surface"), "color: " + v.c("text")});
    w.rule("QPushButton[kind=\"ghost\"]:disabled",
           {"background-color: " + v.c("surface"), "border: 1px solid " + v.c("border"), "color: " + v.c("muted")});
    // The fill follows the palette, but the white text and the hover colour are fixed values that
    // stay the same in every theme. As the border is removed here, the disabled rule has to bring
    // it back.
    w.rule("QPushButton[kind=\"danger\"]", {"background-color: " + v.c("danger"), "color: #ffffff", "border: none"});
    w.rule("QPushButton[kind=\"danger\"]:hover", {"background-color: #b91c1c"});
    w.rule("QPushButton[kind=\"danger\"]:disabled",
           {"background-color: " + v.c("border"), "border: 1px solid " + v.c("border"), "color: " + v.c("muted")});
}

// Perceived brightness of a "#rrggbb" colour below the middle; anything unreadable counts as light.
bool is_dark_colour(const QString& hex)
{
    bool ok = false;
    const uint rgb = hex.mid(1).toUInt(&ok, 16);
    // The length test matters beside the parse: a short form such as "#fff" is valid hexadecimal
    // but would be split into the wrong channels.
    if (!ok || hex.size() != 7 || !hex.startsWith(QLatin1Char('#'))) {
        return false;
    }
    const uint r = (rgb >> 16) & 0xffU;
    const uint g = (rgb >> 8) & 0xffU;
    const uint b = rgb & 0xffU;
    // The weights 299, 587 and 114 add up to 1000, so whole numbers suffice and the limit is 128
    // times 1000. "#7f7f7f" gives 127000 and is dark; "#808080" gives 128000, which is not below
    // the limit, and is light.
    return r * 299 + g * 587 + b * 114 < 128 * 1000;
}

// Once editors have a border of their own, the toolkit no longer draws the arrows of spin boxes,
// date pop-ups and combo boxes; these rules draw them from the bundled images, light arrows on
// dark themes and dark ones on light themes.
void arrow_rules(SheetWriter& w, const Values& v, bool mac)
{
    // Must match the editor radius that platform_block uses for the same system, so that the step
    // buttons follow the editor's rounded corners.
    const QString radius = v.px(mac ? 5 : 6);
    const QString tone = v.dark_background ? QStringLiteral("on_dark") : QStringLiteral("on_light");
    const auto image = [](const QString& name) {
        // For the up arrow on a dark theme this gives "image:
        // url(:/kestrava/style/arrow_up_on_dark.png)", so each name built below needs an image of
        // that name in the resource folder.
        return QStringLiteral("image: url(%1%2.png)").arg(QLatin1String(APP_STYLE_IMAGE_ROOT), name);
    };
    const QString arrow_width = "width: " + v.px(10);
    const QString arrow_height = "height: " + v.px(6);
    w.rule("QAbstractSpinBox::up-button",
           {"subcontrol-origin: border", "subcontrol-position: top right", "width: " + v.px(18),
            "border-left: 1px solid " + v.c("border"), "border-top-right-radius: " + radius});
    w.rule("QAbstractSpinBox::down-button",
           {"subcontrol-origin: border", "subcontrol-position: bottom right", "width: " + v.px(18),
            "border-left: 1px solid " + v.c("border"), "border-bottom-right-radius: " + radius});
    w.rule("QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover",
           {"background-color: " + v.c("surface")});
    w.rule("QAbstractSpinBox::up-arrow", {image("arrow_up_" + tone), arrow_width, arrow_height});
    w.rule("QAbstractSpinBox::down-arrow, QComboBox::down-arrow",
           {image("arrow_down_" + tone), arrow_width, arrow_height});
    // Only the image changes; width and height still come from the two rules above. The :off state
    // is a spin box that cannot step further in that direction, for example up at its maximum, so
    // the combo box has only a :disabled entry.
    w.rule("QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off",
           {image(QStringLiteral("arrow_up_disabled"))});
    w.rule("QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off, "
           "QComboBox::down-arrow:disabled",
           {image(QStringLiteral("arrow_down_disabled"))});
    // No dividing line here, unlike the drop-down of the date editors in platform_block.
    w.rule("QComboBox::drop-down",
           {"subcontrol-origin: padding", "subcontrol-position: top right", "width: " + v.px(20), "border: none"});
}

// Once editors have a fill and border of their own, the toolkit no longer greys out a disabled
// one; these rules do, muted text on the fill disabled buttons have, so it is not mistaken for a
// placeholder either.
void disabled_editor_rules(SheetWriter& w, const Values& v)
{
    QStringList disabled;
    for (const QString& editor : EDITORS_APP.split(QStringLiteral(", "))) {
        // Each name needs its own suffix, giving "QLineEdit:disabled, QComboBox:disabled" and so
        // on. One suffix after the whole list would apply to the last name only and restyle the
        // other editors while they are enabled.
        disabled << editor + QStringLiteral(":disabled");
    }
    w.rule(disabled.join(QStringLiteral(", ")),
           {"color: " + v.c("muted"), "background-color: " + v.c("border"), "border: 1px solid " + v.c("border")});
}

}  // namespace

int scaled_px(int n, double scale)
{
    // scaled_px(5, 1.25) is 6.25 and gives 6; scaled_px(3, 0.3) is 0.9 and gives 0. No minimum is
    // applied, so a caller that needs one adds it, as the small font size does.
    return static_cast<int>(std::trunc(static_cast<double>(n) * scale));
}

AppStyleFontSizes app_style_font_sizes(double scale)
{
    // Filled by position: base, small, title, section, metric. Scale 1.25 gives 12, 11, 20, 15 and
    // 22; scale 0.8 gives 8, 8, 12, 9 and 14, where small would be 7 without its floor of 8.
    return {scaled_px(10, scale), std::max(8, scaled_px(9, scale)), scaled_px(16, scale), scaled_px(12, scale),
            scaled_px(18, scale)};
}

bool is_macos()
{
#if defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

QStringList app_font_families(bool mac)
{
    if (mac) {
        return {QStringLiteral("SF Pro Text"), QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"),
                QStringLiteral("sans-serif")};
    }
    return {QStringLiteral("Segoe UI"), QStringLiteral("system-ui"), QStringLiteral("-apple-system"),
            QStringLiteral("sans-serif")};
}

QString build_app_style_sheet(const UiSettings& settings, AppStyleRules rules, bool mac)
{
    Values v;
    // Palette and scale are set first because c(), px() and the font sizes read them; the
    // fallbacks and the dark test below would otherwise work on an empty palette.
    v.p = theme_palette(settings.theme);
    v.s = settings.scale;
    v.fonts = app_style_font_sizes(v.s);
    // The table selection roles are optional: a palette without them falls back to the accent
    // colour and the button text.
    v.sel_bg = v.p.value(QStringLiteral("table_selection_bg"), v.c("accent"));
    v.sel_fg = v.p.value(QStringLiteral("table_selection_text"), v.c("button_text"));
    v.dark_background = is_dark_colour(v.c("background"));
    v.font_family = css_font_families(app_font_families(mac));
    const QString base_pt = QString::number(v.fonts.base) + QStringLiteral("pt");
    const QString small_pt = QString::number(v.fonts.small) + QStringLiteral("pt");
    const QString title_pt = QString::number(v.fonts.title) + QStringLiteral("pt");
    const QString pt12 = QString::number(v.fonts.section) + QStringLiteral("pt");
    const QString pt18 = QString::number(v.fonts.metric) + QStringLiteral("pt");
    const bool app = rules == AppStyleRules::Application;

    SheetWriter w;
    // A QWidget selector also matches subclasses, and type selectors weigh the same, so this has
    // to stay first: a later class rule, such as the one for QDialog at the end, overrides it only
    // by its position.
    w.rule("QWidget", {"background-color: " + v.c("background"), "color: " + v.c("text"),
                       "font-family: " + v.font_family, "font-size: " + base_pt});
    w.rule("QMainWindow::separator", {"background: " + v.c("border"), "width: 1px", "height: 1px"});
    platform_block(w, v, rules, mac);
    // An id selector outweighs class selectors wherever it stands, but it matches only a frame
    // whose object name is exactly this one.
    w.rule("QFrame#strategyRow", {"background-color: " + (app ? v.c("background") : v.c("surface")),
                                  "border-radius: " + v.px(10), "border: 1px solid " + v.c("border")});
    if (app) {
        w.rule("QFrame#heroPanel", {"background-color: " + v.c("background"), "border-radius: " + v.px(16),
                                    "border: 1px solid " + v.c("border")});
        w.rule("QFrame#metricCard, QFrame#navTile, QFrame#detailCard",
               {"background-color: " + v.c("background"), "border-radius: " + v.px(12),
                "border: 1px solid " + v.c("border")});
        w.rule("QFrame#navTile:hover", {"border: 1px solid " + v.c("accent")});
        w.rule("QLabel#eyebrowLabel", {"color: " + v.c("accent"), "font-size: " + small_pt, "font-weight: 700"});
        w.rule("QLabel#sectionLabel", {"color: " + v.c("text"), "font-size: " + pt12, "font-weight: 700"});
        w.rule("QLabel#metricValueLabel", {"color: " + v.c("text"), "font-size: " + pt18, "font-weight: 700"});
        w.rule("QLabel#metricLabel", {"color: " + v.c("muted"), "font-size: " + small_pt, "font-weight: 600"});
    }
    w.rule("QLabel#titleLabel", {"font-size: " + title_pt, "font-weight: 600"});
    if (app) {
        w.rule("QLabel#versionLabel", {"font-size: " + small_pt, "color: " + v.c("muted"), "font-weight: 600"});
    }
    w.rule("QLabel#subtitleLabel", {"font-size: " + small_pt, "color: " + v.c("muted")});
    // The flag is the rule set itself: checked buttons get their accent colours in the application
    // set only.
    secondary_rules(w, v, app);
    ghost_and_danger_rules(w, v);
    if (app) {
        // Border, rounded corners, cell padding and header styling are for the application; the
        // shared branch sets colours alone.
        w.rule("QTableView, QTableWidget",
               {"background-color: " + v.c("surface"), "alternate-background-color: " + v.c("background"),
                "border: 1px solid " + v.c("border"), "border-radius: " + v.px(8), "gridline-color: " + v.c("border"),
                "selection-background-color: " + v.sel_bg, "selection-color: " + v.sel_fg});
        w.rule("QTableView::item, QTableWidget::item", {"padding: " + v.px(4)});
        w.rule("QHeaderView::section", {"background-color: " + v.c("card"), "color: " + v.c("text"), "border: none",
                                        "border-bottom: 1px solid " + v.c("border"),
                                        "padding: " + v.px(5) + " " + v.px(6), "font-weight: 700"});
    } else {
        w.rule("QTableView, QTableWidget",
               {"background-color: " + v.c("surface"), "alternate-background-color: " + v.c("background"),
                "gridline-color: " + v.c("border"), "selection-background-color: " + v.sel_bg,
                "selection-color: " + v.sel_fg});
    }
    // Repeats on the item the same two colours given as selection colours above, so a selected
    // cell looks the same whichever of them applies.
    w.rule("QTableView::item:selected, QTableWidget::item:selected",
           {"background-color: " + v.sel_bg, "color: " + v.sel_fg});
    if (app) {
        // The top margin leaves a strip above the frame, and the title rule places its text in
        // that strip by taking the margin as its origin. Reducing margin-top alone would push the
        // title into the frame.
        w.rule("QGroupBox", {"background-color: " + v.c("background"), "border: 1px solid " + v.c("border"),
                             "border-radius: " + v.px(12), "margin-top: " + v.px(10), "padding-top: " + v.px(10),
                             "font-weight: 700"});
        w.rule("QGroupBox::title",
               {"subcontrol-origin: margin", "left: " + v.px(10), "padding: 0px " + v.px(4), "color: " + v.c("muted")});
        w.rule("QScrollArea", {"border: none", "background: transparent"});
        w.rule("QTextBrowser",
               {"background-color: " + v.c("background"), "color: " + v.c("text"), "border: 1px solid " + v.c("border"),
                "border-radius: " + v.px(8), "padding: " + v.px(6)});
        w.rule("QSplitter::handle", {"background-color: " + v.c("border")});
        // The arrow rules style sub-controls that platform_block leaves alone. The disabled rules
        // would beat its plain editor rules from any position, since the :disabled state adds
        // weight.
        arrow_rules(w, v, mac);
        disabled_editor_rules(w, v);
    }
    w.rule("QDialog", {"background-color: " + v.c("background")});
    return w.text();
}

}  // namespace shared
