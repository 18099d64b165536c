#pragma once

#include "net/WireFormat.h"

#include <QEvent>
#include <QWidget>

#include <cstdint>
#include <functional>

#include <netinet/in.h>

class ChatMemo;
class LinkTimeout;
class OrderRepeater;
class QGroupBox;
class TDXDraw;
class TDXImageList;
class TDXInput;
class TDXTimer;
class TNMMsg;
class TNMMSGServ;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The one window of the station: the view of the base on the left, the
// command panel and the network panel on the right. The panel keeps its
// state in its controls; `Connected` is the only flag of its own.
class TForm1 : public QWidget {
public:
    // The message server listens on `listenPort` of `listenAddress` (network
    // byte order; every address by default); messages go to `serverPort`.
    explicit TForm1(const QString &portDescription, quint16 listenPort = wire::stationPort,
                    quint16 serverPort = wire::stationPort, in_addr_t listenAddress = INADDR_ANY,
                    QWidget *parent = nullptr);

    TDXDraw *DXDraw = nullptr;
    TDXImageList *DXImageList = nullptr;
    TDXTimer *DXTimer = nullptr;
    TDXInput *DXInput = nullptr;
    TNMMsg *NMMsg = nullptr;
    TNMMSGServ *NMMSGServ = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
                *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr,
                *Button11 = nullptr, *Button12 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr, *RadioButton4 = nullptr,
                 *RadioButton5 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;

    bool Connected = false;
    std::int32_t BaseX = 0;
    std::int32_t BaseY = 0;
    QString DirectionText;
    std::uint8_t LastRelayed = 0;

    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void DXTimerTimer(int LagCount);
    void DXDrawInitializeSurface();
    void RelayToServer(std::uint8_t code);
    void Edit1KeyPress(QChar key);
    void NMMsgMessageSent();
    void NMMsgInvalidHost(bool &Handled);
    void NMMsgConnectionFailed();
    void NMMSGServMSG(QObject *Sender, const QString &sFrom, const QString &sMsg);

    bool KeyboardSteering() const;
    // Who the panel has drive the base: this station's own port in computer
    // mode, a server station as its client, or this station's port for its
    // client as the server.
    bool steersBase() const;
    bool relaysToServer() const;
    bool servesClient() const;
    // Off by default: see Form1SafeStop.cpp. On, a client also repeats the
    // moving order it relays (OrderRepeater).
    void SetSafeStop(bool on);
    // 0 (the default) for none: see LinkTimeout.
    void SetLinkTimeout(int milliseconds);

    // Sends a text to the server station named in the network panel, as this
    // station's nickname, and gives its reply. Throws the message client's errors.
    QByteArray sendToServer(const QString &text);
    // Relays a stop for a moving order relayed last; a failure goes to
    // standard error only, since nobody may be there to answer an error box.
    void relayStopBestEffort();
    // Says in the title why the port refuses orders; an empty reason: it takes them.
    void ShowPortFault(const QString &reason);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void connectHandlers();
    void keepNetworkPanelLook();
    void holdOneSize();
    void keepOneSize();
    void ArrowClick(std::uint8_t code);
    void setConnectedControlsEnabled(bool connected);
    void setControlEnabled(QWidget *control, bool enabled);
    void createComponents();
    void createNetworkComponents(quint16 listenPort, in_addr_t listenAddress, quint16 serverPort);
    void steer(const std::function<void(std::uint8_t)> &order);
    bool keepSteeringKeyOffPanel(QObject *watched, QEvent *event);
    void safeStopOnDeactivation(Qt::ApplicationState state);
    void stopLatchedBase();
    void SteeringBranch();
    void NetworkBranch();
    void DrawOverlay();
    const char *networkStatusLine() const;
    bool isOperatorInputHere(QObject *watched, QEvent *event) const;
    void resumeAfterOperatorInput(QEvent::Type input);

    // The port it drives, and that its messages cannot arrive if so.
    QString titleBase_;
    ChatMemo *chatMemo_ = nullptr;
    bool activated_ = false;
    bool shown_ = false;
    bool safeStop_ = false;
    OrderRepeater *orderRepeater_ = nullptr; // while the safe stop is on
    LinkTimeout *linkTimeout_ = nullptr;     // while a link timeout is set
    // Set when an error ended a tick: the timer then stays paused until the
    // operator next clicks or types in this window (see eventFilter).
    bool tickFailed_ = false;
    bool operatorPressed_ = false;
};

// Where a window of the given outer size starts so that it stands centred:
// integer division truncating toward zero, nothing clamped.
int centredOrigin(int screenSize, int outerSize);
