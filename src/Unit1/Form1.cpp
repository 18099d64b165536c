#include "Form1.h"

#include "CommandCodes.h"
#include "ErrorBox.h"
#include "Layout.h"
#include "SendToBase.h"
#include "StationFont.h"
#include "TDXDraw.h"
#include "TNMMSGServ.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace {

QWidget *makeControl(const ControlSpec &spec, QWidget *parent)
{
    const QString caption = QString::fromUtf8(spec.caption);
    switch (spec.kind) {
    case ControlKind::Surface: {
        // Shown, and so set up, only once the window has first been activated.
        auto *view = new TDXDraw(parent);
        view->hide();
        return view;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(caption, parent);
    case ControlKind::PushButton:
        return new QPushButton(caption, parent);
    case ControlKind::RadioButton: {
        auto *radio = new QRadioButton(caption, parent);
        radio->setChecked(spec.checked);
        return radio;
    }
    case ControlKind::Memo: {
        auto *memo = new QPlainTextEdit(caption, parent);
        memo->setReadOnly(true);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return memo;
    }
    case ControlKind::Label:
        return new QLabel(caption, parent);
    case ControlKind::Edit:
        return new QLineEdit(caption, parent);
    }
    return nullptr;
}

// Focusable controls in tab order: each parent's children by their own
// order, a group box's children where the group box stands.
std::vector<QWidget *> tabChain(const QHash<QString, QWidget *> &controls)
{
    std::vector<const ControlSpec *> rows;
    for (const ControlSpec &spec : formLayout())
        if (spec.tabOrder >= 0)
            rows.push_back(&spec);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ControlSpec *a, const ControlSpec *b) { return a->tabOrder < b->tabOrder; });
    std::vector<QWidget *> chain;
    auto appendChildren = [&](auto &self, const QString &parentName) -> void {
        for (const ControlSpec *spec : rows) {
            if (QString::fromUtf8(spec->parent) != parentName)
                continue;
            QWidget *control = controls.value(QString::fromUtf8(spec->name));
            if (spec->kind == ControlKind::GroupBox)
                self(self, QString::fromUtf8(spec->name));
            else
                chain.push_back(control);
        }
    };
    appendChildren(appendChildren, QString());
    return chain;
}

} // namespace

int centredOrigin(int screenSize, int outerSize) { return screenSize / 2 - outerSize / 2; }

TForm1::TForm1(const QString &portDescription, quint16 listenPort, quint16 serverPort, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Station de commande de la base — port %1").arg(portDescription));
    setFont(stationFont());
    setFixedSize(formClientWidth, formClientHeight);
    move(192, 107);
    buildControls();
    bindControls();
    createComponents();
    createNetworkComponents(listenPort, serverPort);
    if (NMMSGServ->listeningPort() == 0) // a second copy on this machine, say: nothing can reach it
        setWindowTitle(windowTitle()
                       + QStringLiteral(" — messages non reçus : pas d'écoute sur le port %1").arg(listenPort));
    keepNetworkPanelLook();
    connectHandlers();
}

void TForm1::buildControls()
{
    QHash<QString, QWidget *> controls;
    for (const ControlSpec &spec : formLayout()) {
        QWidget *parent = *spec.parent ? controls.value(QString::fromUtf8(spec.parent)) : this;
        QWidget *control = makeControl(spec, parent);
        control->setObjectName(QString::fromUtf8(spec.name));
        control->setGeometry(spec.geometry);
        control->setEnabled(spec.enabled);
        if (spec.handCursor)
            control->setCursor(Qt::PointingHandCursor);
        controls.insert(control->objectName(), control);
    }
    const std::vector<QWidget *> chain = tabChain(controls);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm1::bindControls()
{
    auto find = [this](auto *&member, const char *name) {
        member = findChild<std::remove_reference_t<decltype(*member)> *>(QString::fromLatin1(name));
        Q_ASSERT(member);
    };
    find(DXDraw, "DXDraw");
    find(GroupBox1, "GroupBox1");
    find(GroupBox2, "GroupBox2");
    QPushButton **buttons[] = {&Button1, &Button2, &Button3, &Button4,  &Button5,  &Button6,
                               &Button7, &Button8, &Button9, &Button10, &Button11, &Button12};
    for (int i = 0; i < 12; ++i)
        find(*buttons[i], qPrintable(QStringLiteral("Button%1").arg(i + 1)));
    QRadioButton **radios[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4, &RadioButton5};
    for (int i = 0; i < 5; ++i)
        find(*radios[i], qPrintable(QStringLiteral("RadioButton%1").arg(i + 1)));
    find(Edit1, "Edit1");
    find(Edit2, "Edit2");
    find(Edit3, "Edit3");
    find(Memo1, "Memo1");
    find(Label1, "Label1");
    find(Label2, "Label2");
    find(Label3, "Label3");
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
        connect(button, &QPushButton::clicked, this, [this, handler] { runHandler([&] { (this->*handler)(); }); });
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
        });
}

// The window's first activation resets the positions; only then does the
// view set up its surfaces and place the picture, so the placement wins.
bool TForm1::event(QEvent *event)
{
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
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    move(centredOrigin(screen.width(), frameGeometry().width()), pos().y());
    move(pos().x(), centredOrigin(screen.height(), frameGeometry().height()));
    BaseX = 0;
    BaseY = 0;
    SendToBase(CodeStart);
}

void TForm1::setConnectedControlsEnabled(bool connected)
{
    QWidget *const switched[] = {Button3, RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5,
                                 Button6, Button7,      Button8,      Button9,      Button10};
    for (QWidget *control : switched)
        setControlEnabled(control, connected);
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
    SendToBase(CodeConnect);
    setConnectedControlsEnabled(true);
}

void TForm1::Button3Click()
{
    Connected = false;
    SendToBase(CodeDisconnect);
    setConnectedControlsEnabled(false);
}

void TForm1::RadioButton3Click() { SendToBase(CodeAutonomous); }

void TForm1::RadioButton4Click() { SendToBase(CodeComputer); }

void TForm1::RadioButton5Click()
{
    SendToBase(CodeComputer);
    GroupBox2->setEnabled(RadioButton5->isChecked());
}

void TForm1::ArrowClick(std::uint8_t code)
{
    if (Connected && RadioButton4->isChecked())
        SendToBase(code);
    if (Connected && RadioButton5->isChecked() && RadioButton2->isChecked())
        RelayToServer(code);
}

void TForm1::Button6Click() { ArrowClick(CodeUp); }
void TForm1::Button9Click() { ArrowClick(CodeDown); }
void TForm1::Button7Click() { ArrowClick(CodeLeft); }
void TForm1::Button8Click() { ArrowClick(CodeRight); }
void TForm1::Button10Click() { ArrowClick(CodeStop); }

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

bool TForm1::KeyboardSteering() const { return Button11->isEnabled(); }
