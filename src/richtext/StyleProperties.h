#pragma once

// The comparable properties of text and paragraph styles, in the order the settings file
// lists them. Everyone who names a style property (comparison ignore sets, the options
// dialog, the settings file) takes the names from here.

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

namespace qdx {

struct StylePropertyName {
    const char* name;
    bool ignoredByDefault;  // in the built-in comparison ignore set
};

inline constexpr std::array<StylePropertyName, 24> kSameTextProperties{{
    {"FontName", false},  {"Size", false},        {"Charset", true},    {"Unicode", true},        {"Bold", false},
    {"Italic", false},    {"Underline", false},   {"Strikeout", false}, {"Overline", false},      {"VShift", false},
    {"Color", false},     {"BackColor", false},   {"Jump", true},       {"HoverBackColor", true}, {"HoverColor", true},
    {"JumpCursor", true}, {"NextStyleNo", true},  {"Protection", true}, {"CharScale", true},      {"BaseStyleNo", true},
    {"BiDiMode", true},   {"CharSpacing", false}, {"HTMLCode", true},   {"RTFCode", true},
}};

inline constexpr std::array<StylePropertyName, 35> kSameParaProperties{{
    {"FirstIndent", false},
    {"LeftIndent", false},
    {"RightIndent", false},
    {"SpaceBefore", false},
    {"SpaceAfter", false},
    {"Alignment", false},
    {"NextParaNo", true},
    {"DefStyleNo", true},
    {"LineSpacing", false},
    {"LineSpacingType", true},
    {"Background_Color", true},
    {"Background_BO_Left", true},
    {"Background_BO_Top", true},
    {"Background_BO_Right", true},
    {"Background_BO_Bottom", true},
    {"Border_Color", true},
    {"Border_Style", true},
    {"Border_Width", true},
    {"Border_InternalWidth", true},
    {"Border_BO_Left", true},
    {"Border_BO_Top", true},
    {"Border_BO_Right", true},
    {"Border_BO_Bottom", true},
    {"Border_Vis_Left", true},
    {"Border_Vis_Top", true},
    {"Border_Vis_Right", true},
    {"Border_Vis_Bottom", true},
    {"NoWrap", false},
    {"ReadOnly", false},
    {"StyleProtect", false},
    {"DoNotWantReturns", false},
    {"KeepLinesTogether", false},
    {"KeepWithNext", false},
    {"Tabs", true},
    {"BiDiMode", false},
}};

QStringList sameTextPropertyNames();
QStringList sameParaPropertyNames();
QSet<QString> defaultTextIgnoreSet();
QSet<QString> defaultParaIgnoreSet();

}  // namespace qdx
