/*
 * Checks the built main window against a description written out separately: each control's class,
 * parent, geometry, caption, enabled state, check and cursor, then spoken names and tooltips, the
 * printed centres, tab order, fixed size and title. The controls table also sets how many lines
 * layoutCentres must print, so a new control needs a row here. Most tests use FormFixture's shown,
 * active window; the title test builds two windows itself so that the second finds its message
 * port taken.
 */
#include "Unit1/Layout.h"
#include "net/TNMMSGServ.h"
#include "tests/Unit1/FormFixture.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The window as an operator sees it at start, written out independently of
// the table the window builds itself from.
struct Expected {
    // name is the objectName found with findChild, type the Qt class name, parent the objectName
    // of the direct parent widget.
    const char *name, *type, *parent;
    // Geometry in the parent's coordinates.
    int left, top, width, height;
    const char *caption;
    // enabled is compared with isEnabledTo(parent), so a disabled group box does not hide a
    // control's own flag; checked is read only for radio buttons; hand means a pointing-hand
    // cursor.
    bool enabled, checked, hand;
};

// GroupBox2 starts disabled as a whole, while its children keep their own enabled flags.
const Expected controls[] = {
    {"GroupBox1", "QGroupBox", "Form1", 488, 8, 265, 209, " Commande Base : ", true, false, false},
    {"Button1", "QPushButton", "GroupBox1", 120, 24, 121, 25, "Connexion à la base", true, false, true},
    {"RadioButton3", "QRadioButton", "GroupBox1", 112, 96, 145, 17, "Mode Autonome", false, false, true},
    {"RadioButton4", "QRadioButton", "GroupBox1", 112, 120, 145, 17, "Commande par ordinateur", false, true, true},
    {"RadioButton5", "QRadioButton", "GroupBox1", 112, 144, 145, 17, "Commande par reseau", false, false, true},
    {"Button2", "QPushButton", "GroupBox1", 184, 176, 75, 25, "Quitter", true, false, true},
    {"Button3", "QPushButton", "GroupBox1", 120, 56, 121, 25, "Deconnexion", false, false, true},
    {"Button4", "QPushButton", "GroupBox1", 8, 176, 65, 25, "Bouton", true, false, true},
    {"Button5", "QPushButton", "GroupBox1", 80, 176, 65, 25, "Magique", false, false, true},
    {"Button6", "QPushButton", "GroupBox1", 40, 24, 25, 25, "^", false, false, true},
    {"Button7", "QPushButton", "GroupBox1", 8, 56, 25, 25, "<", false, false, true},
    {"Button8", "QPushButton", "GroupBox1", 72, 56, 25, 25, ">", false, false, true},
    {"Button9", "QPushButton", "GroupBox1", 40, 88, 25, 25, "v", false, false, true},
    {"Button10", "QPushButton", "GroupBox1", 40, 56, 25, 25, "@", false, false, true},
    {"Button11", "QPushButton", "GroupBox1", 8, 128, 57, 17, "Souris", false, false, false},
    {"Button12", "QPushButton", "GroupBox1", 48, 152, 59, 17, "Clavier", true, false, false},
    {"GroupBox2", "QGroupBox", "Form1", 488, 232, 265, 177, " Reseau : ", false, false, false},
    {"Memo1", "QPlainTextEdit", "GroupBox2", 8, 16, 249, 73, "", true, false, false},
    {"RadioButton1", "QRadioButton", "GroupBox2", 48, 95, 65, 17, "Serveur", false, false, true},
    {"RadioButton2", "QRadioButton", "GroupBox2", 160, 95, 65, 17, "Client", false, false, true},
    {"Label2", "QLabel", "GroupBox2", 8, 127, 39, 13, "Pseudo:", true, false, false},
    {"Edit2", "QLineEdit", "GroupBox2", 56, 120, 65, 21, "Tarvel_", true, false, false},
    {"Label3", "QLabel", "GroupBox2", 128, 127, 25, 13, "Host:", true, false, false},
    {"Edit3", "QLineEdit", "GroupBox2", 160, 120, 97, 21, "127.0.0.1", true, false, false},
    {"Label1", "QLabel", "GroupBox2", 8, 156, 23, 13, "Msg:", true, false, false},
    {"Edit1", "QLineEdit", "GroupBox2", 40, 148, 217, 21, "", true, false, false},
};

// Tries each widget class in turn for the text an operator sees; QAbstractButton covers both push
// and radio buttons.
QString captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    // No caption in the table equals this marker, so an unknown class fails the caption check.
    return QStringLiteral("<no caption>");
}

TEST_F(FormFixture, EveryControlStandsWhereTheLayoutPutsIt)
{
    for (const Expected &e : controls) {
        SCOPED_TRACE(e.name);
        auto *w = form->findChild<QWidget *>(e.name);
        // ASSERT ends the whole test at the first missing control, since the checks below would
        // use a null pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), e.type);
        EXPECT_EQ(w->parentWidget()->objectName(), e.parent);
        EXPECT_EQ(w->geometry(), QRect(e.left, e.top, e.width, e.height));
        EXPECT_EQ(captionOf(w), QString::fromUtf8(e.caption));
        // Own flag only: a control under the disabled GroupBox2 can still be expected enabled.
        EXPECT_EQ(w->isEnabledTo(w->parentWidget()), e.enabled);
        if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            EXPECT_EQ(radio->isChecked(), e.checked);
        }
        // "default" is the control's own cursor: an I-beam over an edit, an arrow elsewhere.
        EXPECT_EQ(w->cursor().shape() == Qt::PointingHandCursor, e.hand);
    }
    // The message memo is for reading only and always shows its vertical scroll bar.
    EXPECT_TRUE(form->Memo1->isReadOnly());
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// What a screen reader says of each control, as Qt's accessibility makes it
// (an edit takes the text of the label attached to it), and each button's
// tooltip, which names the order it writes.
TEST_F(FormFixture, EveryControlHasASpokenNameAndEveryButtonATooltip)
{
    struct Spoken {
        const char *control, *name, *toolTip;
    };
    // The arrow buttons are spoken by direction, not by their one-character captions; the view,
    // memo and edits carry no tooltip.
    const Spoken spoken[] = {
        {"DXDraw", "Vue de la base", ""},
        {"Button1", "Connexion à la base", "Connecter la base (ordre 1)"},
        {"RadioButton3", "Mode Autonome", "La base se pilote seule (ordre 3)"},
        {"RadioButton4", "Commande par ordinateur", "Piloter la base depuis cette station (ordre 2)"},
        {"RadioButton5", "Commande par reseau", "Piloter la base par le réseau (ordre 2)"},
        {"Button2", "Quitter", "Fermer la station"},
        {"Button3", "Deconnexion", "Déconnecter la base (ordre 4)"},
        {"Button4", "Bouton", "Sans effet sur la base ; active « Magique »"},
        {"Button5", "Magique", "Sans effet sur la base ; active « Bouton »"},
        {"Button6", "Haut", "Avancer (ordre 5)"},
        {"Button9", "Bas", "Reculer (ordre 6)"},
        {"Button7", "Gauche", "Tourner à gauche (ordre 7)"},
        {"Button8", "Droite", "Tourner à droite (ordre 8)"},
        {"Button10", "Stop", "Arrêter la base (ordre 9)"},
        {"Button11", "Souris", "Piloter à la souris : le clavier ne pilote plus"},
        {"Button12", "Clavier", "Piloter au clavier ou à la manette"},
        {"Memo1", "Messages", ""},
        {"RadioButton1", "Serveur", "Recevoir les ordres d'une station cliente"},
        {"RadioButton2", "Client", "Envoyer les ordres à la station de « Host: »"},
        {"Edit2", "Pseudo:", ""},
        {"Edit3", "Host:", ""},
        {"Edit1", "Msg:", ""},
    };
    for (const Spoken &e : spoken) {
        SCOPED_TRACE(e.control);
        auto *w = form->findChild<QWidget *>(e.control);
        ASSERT_NE(w, nullptr);
        // Qt may give no interface for a widget, hence the assert before use.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(e.name));
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(e.toolTip));
    }
    // Beyond the listed rows, every button anywhere in the window must have a tooltip, so a new
    // button without one fails here.
    for (const QAbstractButton *button : form->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString() << " has no tooltip";
}

// The title says what the station is doing; the view, which holds the focus,
// tells a screen reader the same first (the stop keys follow).
TEST_F(FormFixture, TheViewIsDescribedByTheWindowTitle)
{
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(form->DXDraw);
    ASSERT_NE(view, nullptr);
    // The description opens with the title and ". "; checked again after a port fault because the
    // fault changes the title.
    EXPECT_TRUE(view->text(QAccessible::Description).startsWith(form->windowTitle() + ". "));
    form->showPortFault(QStringLiteral("disque plein"));
    EXPECT_TRUE(view->text(QAccessible::Description).startsWith(form->windowTitle() + ". "));
    EXPECT_TRUE(view->text(QAccessible::Description).contains(QStringLiteral("(disque plein)")));
}

// Scripts click where the printed layout says: there must stand the control
// it names, as the window has really built it.
TEST_F(FormFixture, ThePrintedCentresAreThoseOfTheBuiltControls)
{
    // One line per control, "name x y"; SkipEmptyParts drops the empty part after a trailing
    // newline.
    const QStringList lines = layoutCentres().split('\n', Qt::SkipEmptyParts);
    // One line per table row plus one for the view.
    EXPECT_EQ(lines.size(), std::size(controls) + 1) << "every control and the view";
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList fields = line.split(' ');
        ASSERT_EQ(fields.size(), 3);
        auto *w = form->findChild<QWidget *>(fields[0]);
        ASSERT_NE(w, nullptr);
        const QPoint centre(fields[1].toInt(), fields[2].toInt());
        // The widget's centre mapped into the window's coordinates must equal the printed point.
        EXPECT_EQ(w->mapTo(form.get(), w->rect().center()), centre);
    }
}

TEST_F(FormFixture, TheWindowIsFixedWithAMinimiseBoxAndNoMaximiseBox)
{
    EXPECT_EQ(form->size(), QSize(757, 412));
    // Equal minimum and maximum fix the size.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    // The view fills the left part of the window, its full height.
    EXPECT_EQ(form->DXDraw->geometry(), QRect(0, 0, 481, 412));
    EXPECT_TRUE(form->windowTitle().endsWith(QString::fromUtf8("port recording — Station de commande de la base")))
        << form->windowTitle().toStdString();
}

TEST_F(FormFixture, AMaximiseIsUndoneAndTheWindowKeepsItsOneSize)
{
    form->showMaximized();
    // Waits up to two seconds for the window to leave the maximised state, then for its size
    // limits to come back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->windowState() == Qt::WindowNoState; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->maximumSize() == QSize(757, 412); }, 2000));
    EXPECT_EQ(form->size(), QSize(757, 412));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

// A second station on a taken port can never receive: its title says so,
// and a port fault does not hide it.
TEST(WindowTitle, SaysWhenTheMessageServerIsNotListeningBesideAPortFault)
{
    RecordingPort port;
    const TForm1 first(port.base, 0);
    // The first window asked for port 0, so this is whatever free port its server took.
    const quint16 taken = first.NMMSGServ->listeningPort();
    // The second window asks for that same port.
    TForm1 second(port.base, taken);
    const QString notListening = QString::fromUtf8("messages non reçus : pas d'écoute sur le port %1").arg(taken);
    EXPECT_TRUE(second.windowTitle().contains(notListening));
    second.showPortFault(QStringLiteral("disque plein"));
    EXPECT_TRUE(second.windowTitle().contains(QString::fromUtf8("LE PORT REFUSE LES ORDRES (disque plein)")));
    EXPECT_TRUE(second.windowTitle().contains(notListening));
    // An empty fault clears the fault part of the title but leaves the not-listening part.
    second.showPortFault({});
    EXPECT_FALSE(second.windowTitle().contains(QStringLiteral("REFUSE")));
}

TEST_F(FormFixture, TabOrderRunsThroughEachParentInItsOwnOrder)
{
    // The view first, then GroupBox1's controls, then GroupBox2's, with Edit1 ahead of Memo1.
    const char *expected[] = {
        "DXDraw",  "Button1",  "RadioButton3", "RadioButton4", "RadioButton5", "Button2",
        "Button3", "Button4",  "Button5",      "Button6",      "Button7",      "Button8",
        "Button9", "Button10", "Button11",     "Button12",     "RadioButton1", "RadioButton2",
        "Edit1",   "Memo1",    "Edit2",        "Edit3",
    };
    QWidget *w = form->DXDraw;
    for (const char *name : expected) {
        EXPECT_EQ(w->objectName(), name);
        // Skips widgets that take no focus and unnamed ones, so only named controls are compared.
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty());
    }
    // After the last control the chain must come back to the view.
    EXPECT_EQ(w, form->DXDraw) << "chain goes on to " << w->objectName().toStdString();
    EXPECT_TRUE(form->DXDraw->hasFocus());
}

} // namespace
