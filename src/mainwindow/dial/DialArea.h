#pragma once

// The Dial toolbar: the number box e_Dial with the number the current card proposes, the dial
// button with its menu (Dial..., Set phone number, Reset phone number), and dialing through a
// modem (with its Call Progress window) or through the desktop's phone program (a tel: URL).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QLineEdit;
class QMenu;

namespace qdx {

class WindowRegions;

class CallProgress;
class CardPane;
class ModemDialer;
class OpenCardFile;
class TCard;
class tOptions;

class DialArea : public QObject {
    Q_OBJECT
public:
    DialArea(QWidget& window, WindowRegions& regions, OpenCardFile& open, CardPane& pane, tOptions& options);
    ~DialArea() override;

    QLineEdit* DialBox() const { return m_box; }
    QMenu* DialMenu() const { return m_menu; }
    CallProgress* Progress() const;
    ModemDialer* Dialer() const { return m_dialer.get(); }

    void UpdateDial();
    QString DetectPhoneNr() const;
    void UpdateDialText(const QString& AText);
    void Dial(const QString& PhoneNr);

    // Opens the modem's port for a call (the settings' port name); tests give a pty.
    std::function<std::unique_ptr<QIODevice>(const QString& port, QString* error)> openPort;
    // Hands a tel: URL to the desktop; false when nothing took it.
    std::function<bool(const QString& url)> openTelUrl;
    // Whether the desktop has a program for tel: URLs.
    std::function<bool()> hasTelHandler;

private:
    void SetPhoneNr();
    void ResetPhoneNr();
    void DialWithModem(const QString& dialString);
    void CallEnded(bool placed);
    void SelectionChanged();

    QWidget& m_window;
    OpenCardFile& m_open;
    CardPane& m_pane;
    tOptions& m_options;
    QLineEdit* m_box = nullptr;
    QMenu* m_menu = nullptr;
    std::unique_ptr<ModemDialer> m_dialer;
    QPointer<CallProgress> m_progress;
    QString m_callNumber;  // the dial box's text when the call began
    QString m_callCard;    // the UID of the card current then
};

}  // namespace qdx
