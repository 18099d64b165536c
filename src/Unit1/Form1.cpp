#include "Unit1/Form1.h"

#include "Unit1/ErrorBox.h"
#include "Unit1/Layout.h"
#include "Unit1/view/StationFont.h"
#include "Unit1/view/TDXDraw.h"
#include "base/CommandCodes.h"
#include "net/TNMMSGServ.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

// A control of the member's own type, made as the layout row says.
template <typename Control>
Control *makeControl(const ControlSpec &spec, QWidget *parent)
{
    if constexpr (std::is_same_v<Control, TDXDraw>) {
        // Shown, and so set up, only once the window has first been activated.
        auto *view = new TDXDraw(parent);
        view->hide();
        return view;
    } else {
        auto *control = new Control(QString::fromUtf8(spec.caption), parent);
        if constexpr (std::is_same_v<Control, QRadioButton>)
            control->setChecked(spec.checked);
        if constexpr (std::is_same_v<Control, QPlainTextEdit>) {
            control->setReadOnly(true);
            control->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        return control;
    }
}

QWidget *widgetOf(const TForm1 &form, const ControlMember &member)
{
    return std::visit([&](auto m) -> QWidget * { return form.*m; }, member);
}

// Names, tooltips and attached labels, so that a screen reader says what
// each control is; the view and the window are described with the title
// (updateTitle), which says what the station is doing.
void giveSpeech(TForm1 &form)
{
    for (const ControlSpeech &row : formSpeech()) {
        QWidget *control = widgetOf(form, row.member);
        if (row.accessibleName)
            control->setAccessibleName(QString::fromUtf8(row.accessibleName));
        if (row.toolTip)
            control->setToolTip(toolTipOf(row));
        if (row.labelFor)
            (form.*std::get<QLabel * TForm1::*>(row.member))->setBuddy(form.*row.labelFor);
    }
}

// Focusable controls in tab order: each parent's children by their own
// order, a group box's children where the group box stands.
std::vector<QWidget *> tabChain(const TForm1 &form)
{
    std::vector<const ControlSpec *> rows;
    for (const ControlSpec &spec : formLayout())
        if (spec.tabOrder >= 0)
            rows.push_back(&spec);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ControlSpec *a, const ControlSpec *b) { return a->tabOrder < b->tabOrder; });
    std::vector<QWidget *> chain;
    auto appendChildren = [&](auto &self, QGroupBox *TForm1::*parent) -> void {
        for (const ControlSpec *spec : rows) {
            if (spec->parent != parent)
                continue;
            if (const auto *group = std::get_if<QGroupBox * TForm1::*>(&spec->member))
                self(self, *group);
            else
                chain.push_back(widgetOf(form, spec->member));
        }
    };
    appendChildren(appendChildren, nullptr);
    return chain;
}

} // namespace

int centredOrigin(int areaStart, int areaSize, int outerSize)
{
    return areaStart + std::max(0, areaSize / 2 - outerSize / 2);
}

TForm1::TForm1(BasePort &port, quint16 listenPort, quint16 serverPort, in_addr_t listenAddress, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      port_(port)
{
    setObjectName(QStringLiteral("Form1"));
    title_.port = QString::fromStdString(port.description());
    setFont(stationFont());
    holdOneSize();
    move(192, 107);
    buildControls();
    createComponents();
    createNetworkComponents(listenPort, listenAddress, serverPort);
    if (NMMSGServ->listeningPort() == 0) // a second copy on this machine, say: nothing can reach it
        title_.listenFault = QString::fromUtf8("messages non reçus : pas d'écoute sur le port %1").arg(listenPort);
    stopPolicy_ = new StopPolicy(*this, port_, StopPolicy::Clock::now, this);
    createRelay();
    createTitle();
    keepNetworkPanelLook();
    connectHandlers();
}

void TForm1::buildControls()
{
    for (const ControlSpec &spec : formLayout()) {
        QWidget *parent = spec.parent ? static_cast<QWidget *>(this->*spec.parent) : this;
        QWidget *control = std::visit(
            [&](auto member) -> QWidget * {
                using Control = std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
                return this->*member = makeControl<Control>(spec, parent);
            },
            spec.member);
        control->setObjectName(QString::fromUtf8(spec.name));
        control->setGeometry(spec.geometry);
        control->setEnabled(spec.enabled);
        if (spec.handCursor)
            control->setCursor(Qt::PointingHandCursor);
    }
    const std::vector<QWidget *> chain = tabChain(*this);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    giveSpeech(*this);
}

// A disabled network panel blocks input to its children but must look as
// it does when enabled, so the disabled colours of its texts are its active ones.
void TForm1::keepNetworkPanelLook()
{
    QWidget *const lookAlike[] = {GroupBox2, Memo1, Edit1, Edit2, Edit3, Label1, Label2, Label3};
    for (QWidget *control : lookAlike) {
        QPalette palette = control->palette();
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = static_cast<QPalette::ColorRole>(role);
            palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
        }
        control->setPalette(palette);
    }
    for (QRadioButton *role : {RadioButton1, RadioButton2}) {
        QPalette palette = role->palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
        role->setPalette(palette);
    }
}

void TForm1::connectHandlers()
{
    const std::pair<QPushButton *, void (TForm1::*)()> clicks[] = {
        {Button1, &TForm1::Button1Click},   {Button2, &TForm1::Button2Click},   {Button3, &TForm1::Button3Click},
        {Button4, &TForm1::Button4Click},   {Button5, &TForm1::Button5Click},   {Button6, &TForm1::Button6Click},
        {Button7, &TForm1::Button7Click},   {Button8, &TForm1::Button8Click},   {Button9, &TForm1::Button9Click},
        {Button10, &TForm1::Button10Click}, {Button11, &TForm1::Button11Click}, {Button12, &TForm1::Button12Click},
    };
    for (const auto &[button, handler] : clicks)
        connect(button, &QPushButton::clicked, this, [this, handler] {
            runHandler([&] { (this->*handler)(); });
            panelHandled();
        });
    // A mode handler runs only when its button becomes checked.
    const std::pair<QRadioButton *, void (TForm1::*)()> modes[] = {
        {RadioButton3, &TForm1::RadioButton3Click},
        {RadioButton4, &TForm1::RadioButton4Click},
        {RadioButton5, &TForm1::RadioButton5Click},
    };
    for (const auto &[radio, handler] : modes)
        connect(radio, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                runHandler([&] { (this->*handler)(); });
            panelHandled();
        });
    // The roles have no handlers of their own, but who drives changes with them.
    for (QRadioButton *role : {RadioButton1, RadioButton2})
        connect(role, &QRadioButton::toggled, this, &TForm1::panelHandled);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stopPolicy_->applicationDeactivated();
    });
}

// A stop may be due now that the panel changed; and the title follows it.
void TForm1::panelHandled()
{
    stopPolicy_->panelChanged();
    requestTitle();
}

OrderCause TForm1::buttonCause(const QWidget *control) const
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    return {OrderSource::Button, button ? button->text().toStdString() : std::string(), {}, {}};
}

// The window's first activation resets the positions; only then does the
// view set up its surfaces and place the picture, so the placement wins.
bool TForm1::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        keepOneSize();
    }
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        runHandler([this] {
            FormActivate();
            DXDraw->show();
            DXDraw->setFocus();
        });
    }
    return QWidget::event(event);
}

// Until the view is set up, its part of the window is black.
void TForm1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(DXDraw->geometry(), Qt::black);
}

void TForm1::FormActivate()
{
    LastRelayed = 0;
    placeOnScreen();
    BaseX = 0;
    BaseY = 0;
    SendToBase(CodeStart, {OrderSource::Activation, {}, {}, {}});
}

void TForm1::setConnectedControlsEnabled(bool connected)
{
    QWidget *const switched[] = {Button3, RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5,
                                 Button6, Button7,      Button8,      Button9,      Button10};
    for (QWidget *control : switched)
        setControlEnabled(control, connected);
    // The autonomous mode sets the base going: not while the emergency stop holds.
    setControlEnabled(RadioButton3, connected && !stopLatched_);
    setControlEnabled(Button1, !connected);
    setControlEnabled(Button2, !connected);
}

// A control losing the focus as it is disabled hands it to the view, where
// held steering keys reach no other control: left to the focus chain, an
// arrow key would land on a mode or role button and change it.
void TForm1::setControlEnabled(QWidget *control, bool enabled)
{
    if (!enabled && control->hasFocus())
        DXDraw->setFocus();
    control->setEnabled(enabled);
}

void TForm1::Button1Click()
{
    Connected = true;
    SendToBase(CodeConnect, buttonCause(Button1));
    setConnectedControlsEnabled(true);
}

void TForm1::Button3Click()
{
    Connected = false;
    SendToBase(CodeDisconnect, buttonCause(Button3));
    setConnectedControlsEnabled(false);
}

void TForm1::RadioButton3Click() { SendToBase(CodeAutonomous, buttonCause(RadioButton3)); }

void TForm1::RadioButton4Click() { SendToBase(CodeComputer, buttonCause(RadioButton4)); }

void TForm1::RadioButton5Click()
{
    SendToBase(CodeComputer, buttonCause(RadioButton5));
    GroupBox2->setEnabled(RadioButton5->isChecked());
}

void TForm1::arrowClick(QPushButton *button, std::uint8_t code)
{
    if (steersBase())
        SendToBase(code, buttonCause(button));
    if (relaysToServer())
        RelayToServer(code, buttonCause(button));
}

void TForm1::Button6Click() { arrowClick(Button6, CodeUp); }
void TForm1::Button9Click() { arrowClick(Button9, CodeDown); }
void TForm1::Button7Click() { arrowClick(Button7, CodeLeft); }
void TForm1::Button8Click() { arrowClick(Button8, CodeRight); }
void TForm1::Button10Click() { arrowClick(Button10, CodeStop); }

void TForm1::Button12Click()
{
    setControlEnabled(Button12, false);
    setControlEnabled(Button11, true);
}

void TForm1::Button11Click()
{
    setControlEnabled(Button11, false);
    setControlEnabled(Button12, true);
}

void TForm1::Button4Click()
{
    setControlEnabled(Button4, false);
    setControlEnabled(Button5, true);
}

void TForm1::Button5Click()
{
    setControlEnabled(Button5, false);
    setControlEnabled(Button4, true);
}

void TForm1::Button2Click() { QApplication::quit(); }

bool TForm1::keyboardSteering() const { return Button11->isEnabled(); }

// The mode's own order for the autonomous mode (3) would set the base
// moving by itself: a base that comes back waits under command (2) until
// the operator chooses again.
std::vector<std::uint8_t> TForm1::panelStateOrders() const
{
    if (!Connected)
        return {CodeDisconnect};
    return {CodeConnect, CodeComputer, CodeStop};
}

bool TForm1::steersBase() const { return Connected && RadioButton4->isChecked(); }

bool TForm1::relaysToServer() const { return Connected && RadioButton5->isChecked() && RadioButton2->isChecked(); }

bool TForm1::servesClient() const { return Connected && RadioButton5->isChecked() && RadioButton1->isChecked(); }
