#pragma once

// A window's help topic: F1 in a dialog opens the topic named on it (or on the nearest window
// it belongs to), since the main window's F1 does not reach its dialogs.

#include <QString>
#include <QVariant>
#include <QWidget>

namespace qdx {

inline constexpr const char* kHelpTopicProperty = "qdxHelpTopic";

inline void SetHelpTopic(QWidget* window, const char* topic)
{
    window->setProperty(kHelpTopicProperty, QString::fromLatin1(topic));
}

// The topic of the widget's nearest window that names one, searched up to (not into) stop.
inline QString HelpTopicOf(const QWidget* widget, const QWidget* stop)
{
    for (const QWidget* w = widget; w && w != stop; w = w->parentWidget()) {
        const QString topic = w->property(kHelpTopicProperty).toString();
        if (!topic.isEmpty()) return topic;
    }
    return {};
}

}  // namespace qdx
