#pragma once

#include "Unit1/StationTitle.h"
#include "base/BasePort.h"
#include "base/OrderCause.h"
#include "net/AllowList.h"
#include "net/OrderRelay.h"
#include "net/RefusalLog.h"
#include "net/WireFormat.h"
#include "safety/StopPolicy.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <netinet/in.h>

class ChatMemo;
namespace journal {
class Journal;
enum class ChatDirection : std::uint8_t;
} // namespace journal
class ServedConnection;
class StopGuard;
struct SteeringCase;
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
// state in its controls; `Connected` is the only flag of its own. The
// stops the station makes by itself are its StopPolicy's, which acts
// through the Station methods at the end.
class TForm1 : public QWidget, private StopPolicy::Station {
public:
    // The message server listens on `listenPort` of `listenAddress` (network
    // byte order; every address by default); messages go to `serverPort`.
    explicit TForm1(BasePort &port, quint16 listenPort = wire::stationPort, quint16 serverPort = wire::stationPort,
                    in_addr_t listenAddress = INADDR_ANY, QWidget *parent = nullptr);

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
    // Every order to this station's base, through its port.
    void SendToBase(std::uint8_t code, const OrderCause &cause);
    // The operator's relay of an order: its failure is the error box's.
    void RelayToServer(std::uint8_t code, const OrderCause &cause);
    void Edit1KeyPress(QChar key);
    void NMMsgMessageSent();
    void NMMsgInvalidHost(bool &Handled);
    void NMMsgConnectionFailed();
    void NMMSGServMSG(QObject *Sender, const QString &sFrom, const QString &sMsg);

    bool keyboardSteering() const override;
    // Who the panel has drive the base: this station's own port in computer
    // mode, a server station as its client, or this station's port for its
    // client as the server.
    bool steersBase() const;
    bool relaysToServer() const override;
    bool servesClient() const override;
    // Off by default: the stops of StopPolicy for a station's own operator,
    // and a client's repeats of the move it holds.
    void setSafeStop(bool on);
    // 0 (the default) for none: as a server, stop the base when the client
    // that drives it goes silent for that long (StopPolicy).
    void setLinkTimeout(int milliseconds);

    // Says in the title why the port refuses orders; an empty reason: it takes them.
    void showPortFault(const QString &reason);
    // Says in the title that the port's device went away, naming it and
    // why; empty: it is back.
    void showPortLost(const QString &device);
    // The orders that bring a base whose port came back to the panel's
    // state without a move: connected, under command, stopped; only
    // disconnect when the panel is not connected.
    std::vector<std::uint8_t> panelStateOrders() const;
    // Why the station runs without a port, for the title; empty: it has one.
    void setPortNote(const QString &note);
    // Where the first activation puts the window on its screen: centred, or
    // in the top-left corner, clear of the simulated base's window, which
    // stands in the bottom-right one.
    enum class Placement { Centred, TopLeft };
    void setPlacement(Placement placement) { placement_ = placement; }
    // As a server, whose orders to act on; the empty list, as at start: every peer's.
    void setAllowList(AllowList allowed);
    // Where the orders relayed and the chat lines are recorded; null: nowhere.
    void setJournal(journal::Journal *journal);
    // Says in the title why the journal loses lines; an empty reason: it takes them again.
    void showJournalFault(const QString &reason);

    // The operator's emergency stop, from the stop key wherever the focus
    // is: out of the autonomous mode, stop on this station's port, a stop
    // relayed to every server that may be moving, tried until acknowledged;
    // nothing moves the base again until the operator lifts it (resetStop),
    // and a server's clients are locked out of moving it meanwhile.
    void emergencyStop();
    // The deliberate reset: lifts the latch and the lock, and restarts
    // nothing: a direction held through it moves nothing until released.
    void resetStop();
    bool stopLatched() const { return stopLatched_; }
    const StopPolicy &stopPolicy() const { return *stopPolicy_; }
    const OrderRelay &relay() const { return *relay_; }
    // With the safe stop, the stop guard process; not owned.
    void setGuard(StopGuard *guard);
    // As a server, one client drives at a time (StopPolicy).
    void setOneDriver(bool on);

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
    void placeOnScreen();
    void arrowClick(QPushButton *button, std::uint8_t code);
    OrderCause buttonCause(const QWidget *control) const;
    void panelHandled();
    void setConnectedControlsEnabled(bool connected);
    void setControlEnabled(QWidget *control, bool enabled);
    void createComponents();
    void createNetworkComponents(quint16 listenPort, in_addr_t listenAddress, quint16 serverPort);
    void steer(const std::function<void(std::uint8_t, const OrderCause &)> &order);
    bool editHasFocus() const;
    const SteeringCase &heldNow();
    OrderSource heldBy(const SteeringCase &held) const;
    bool keepSteeringKeyOffPanel(QObject *watched, QEvent *event);
    bool takeStopKeys(QObject *watched, QEvent *event);
    bool isThisWindowOrItsBox(QObject *watched) const;
    void steeringBranch();
    void networkBranch();
    void drawOverlay();
    const char *networkStatusLine() const;
    // The server and nickname the next send takes: the network panel's now.
    OrderRelay::Server panelServer() const;
    void createRelay();
    void latchStop(bool latched);
    void handleReceivedOrder(const ServedConnection *connection, const QString &sFrom, std::uint8_t code);
    void refuseOrder(const QString &line, quint32 peer);
    void journalRefusal(std::uint8_t code, const OrderCause &cause, const QString &reason);
    bool refusedByVerdict(StopPolicy::MoveVerdict verdict, const QString &address, const QString &sFrom, quint32 peer,
                          std::uint8_t code);
    void journalChat(journal::ChatDirection direction, const QString &peer, const QString &nickname,
                     const QString &text);
    void createTitle();
    void updateTitle();
    void requestTitle();

    // StopPolicy::Station
    bool steersOwnBase() const override { return steersBase(); }
    std::uint8_t lastRelayed() const override { return LastRelayed; }
    bool sendPending() const override;
    bool relayedMoveMayStand() const override { return relay_->moveMayStand(); }
    void stopOwnBase(const OrderCause &cause) override;
    std::optional<QString> relayStop(const OrderCause &cause) override;
    std::optional<QString> repeatMove(std::uint8_t code) override;
    void showMemoLine(const QString &line) override;
    void policyChanged() override { requestTitle(); }
    bool isOperatorInputHere(QObject *watched, QEvent *event) const;
    void resumeAfterOperatorInput(QEvent::Type input);

    // What the title says beside the policy's state and the port's order.
    StationTitleState title_;
    QTimer titleTimer_;
    QElapsedTimer sinceTitle_;
    BasePort &port_;
    ChatMemo *chatMemo_ = nullptr;
    StopPolicy *stopPolicy_ = nullptr;
    OrderRelay *relay_ = nullptr;
    StopGuard *guard_ = nullptr;
    std::optional<BasePort::Listening> titleFollowsPort_;
    AllowList allowList_;
    journal::Journal *journal_ = nullptr;
    // The emergency stop holds; then, once reset, the held direction waits
    // for its release before it steers again.
    bool stopLatched_ = false;
    bool awaitingRelease_ = false;
    RefusalLog refusals_;
    Placement placement_ = Placement::Centred;
    bool activated_ = false;
    bool shown_ = false;
    // Set when an error ended a tick: the timer then stays paused until the
    // operator next clicks or types in this window (see eventFilter).
    bool tickFailed_ = false;
    bool operatorPressed_ = false;
};

// Where a window of the given outer size starts so that it stands centred in
// an area starting at areaStart: integer division truncating toward zero,
// never before the area's start, so that a window larger than its screen
// keeps its title bar and its left side on it.
int centredOrigin(int areaStart, int areaSize, int outerSize);
