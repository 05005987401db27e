/*
 * Holds two fixed tables of key names, one for text styles and one for paragraph styles, each key
 * flagged as ignored by default or not. The accessors hand out views of the tables, and DefaultsOf
 * turns the flags into sets of names, built anew on each call.
 */
#include "StyleCompareKeys.h"

namespace qdx {

namespace {

constexpr tCompareKey TextKeys[] = {
    {"FontName", false},  {"Size", false},         {"Charset", true},     {"Unicode", true},
    {"Bold", false},      {"Italic", false},       {"Underline", false},  {"Strikeout", false},
    {"Overline", false},  {"VShift", false},       {"Color", false},      {"BackColor", false},
    {"Jump", true},       {"HoverBackColor", true}, {"HoverColor", true}, {"JumpCursor", true},
    {"NextStyleNo", true}, {"Protection", true},   {"CharScale", true},   {"BaseStyleNo", true},
    {"BiDiMode", true},   {"CharSpacing", false},  {"HTMLCode", true},    {"RTFCode", true},
};

// BiDiMode stands in both tables with opposite flags, so a name means nothing without knowing its
// table.
constexpr tCompareKey ParaKeys[] = {
    {"FirstIndent", false},         {"LeftIndent", false},         {"RightIndent", false},
    {"SpaceBefore", false},         {"SpaceAfter", false},         {"Alignment", false},
    {"NextParaNo", true},           {"DefStyleNo", true},          {"LineSpacing", false},
    {"LineSpacingType", true},      {"Background_Color", true},    {"Background_BO_Left", true},
    {"Background_BO_Top", true},    {"Background_BO_Right", true}, {"Background_BO_Bottom", true},
    {"Border_Color", true},         {"Border_Style", true},        {"Border_Width", true},
    {"Border_InternalWidth", true}, {"Border_BO_Left", true},      {"Border_BO_Top", true},
    {"Border_BO_Right", true},      {"Border_BO_Bottom", true},    {"Border_Vis_Left", true},
    {"Border_Vis_Top", true},       {"Border_Vis_Right", true},    {"Border_Vis_Bottom", true},
    {"NoWrap", false},              {"ReadOnly", false},           {"StyleProtect", false},
    {"DoNotWantReturns", false},    {"KeepLinesTogether", false},  {"KeepWithNext", false},
    {"Tabs", true},                 {"BiDiMode", false},
};

// Adding or removing a key stops the build until the count here is changed too.
static_assert(std::size(TextKeys) == 24);
static_assert(std::size(ParaKeys) == 35);

// Only flagged names enter the set: from ParaKeys, "Tabs" does and "NoWrap" does not.
QSet<QString> DefaultsOf(std::span<const tCompareKey> keys)
{
    QSet<QString> out;
    for (const tCompareKey& k : keys)
        if (k.IgnoredByDefault) out.insert(QString::fromLatin1(k.Name));
    return out;
}

}  // namespace

// The spans refer to arrays with static storage, so they stay valid while the program runs.
std::span<const tCompareKey> TextCompareKeys() { return TextKeys; }
std::span<const tCompareKey> ParaCompareKeys() { return ParaKeys; }
QSet<QString> DefaultTextIgnoreSet() { return DefaultsOf(TextKeys); }
QSet<QString> DefaultParaIgnoreSet() { return DefaultsOf(ParaKeys); }

}  // namespace qdx
