// Every key of a window does one thing: within the main window, each dialog
// its commands open and the help window, no two enabled actions or buttons
// claim the same shortcut or Alt letter (Qt then fires neither), and every
// menu of a menu bar has its Alt letter.

#include "HelpWindow.h"
#include "ModalDriver.h"
#include "Mero3KApp.h"
#include "ModelCodes.h"
#include "SimulationModel.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

QString describe(const QObject* owner, const QString& text)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(owner->metaObject()->className()), text);
}

// The keys claimed in `window` as it stands: shortcuts of its enabled
// actions, Alt letters of its menu-bar titles, and the keys of its visible,
// enabled buttons, tabs and labels with a buddy. Menu entries are left out: their letters act
// only inside their open menu.
QMultiMap<QString, QString> claimedKeys(QWidget* window)
{
    QMultiMap<QString, QString> claims;
    const auto claim = [&claims](const QKeySequence& key, const QString& owner) {
        if (!key.isEmpty())
            claims.insert(key.toString(QKeySequence::PortableText), owner);
    };
    for (QAction* action : window->findChildren<QAction*>()) {
        // An action no widget of the window holds is not triggered by keys.
        const bool held = !action->associatedObjects().isEmpty();
        if (!held || !action->isEnabled() || action->menu())
            continue;
        for (const QKeySequence& key : action->shortcuts())
            claim(key, describe(action, action->text()));
    }
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* menu : bar->actions()) {
            if (!menu->isSeparator() && menu->isVisible() && menu->isEnabled())
                claim(QKeySequence::mnemonic(menu->text()), describe(bar, menu->text()));
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const auto* tool = qobject_cast<QToolButton*>(button);
        if ((tool && tool->defaultAction()) || !button->isVisibleTo(window) || !button->isEnabled())
            continue;
        claim(button->shortcut(), describe(button, button->text()));
    }
    // A label's letter moves the focus to its buddy.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QWidget* buddy = label->buddy();
        if (buddy && label->isVisibleTo(window) && buddy->isVisibleTo(window) && buddy->isEnabled())
            claim(QKeySequence::mnemonic(label->text()), describe(label, label->text()));
    }
    for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->isTabEnabled(i))
                claim(QKeySequence::mnemonic(tabs->tabText(i)), describe(tabs, tabs->tabText(i)));
        }
    }
    return claims;
}

// Every key claimed twice, with its claimants; empty when there is none.
QStringList clashes(QWidget* window)
{
    const QMultiMap<QString, QString> claims = claimedKeys(window);
    QStringList found;
    for (const QString& key : claims.uniqueKeys()) {
        const QStringList owners = claims.values(key);
        if (owners.size() > 1)
            found << key + QStringLiteral(": ") + owners.join(QStringLiteral(", "));
    }
    return found;
}

// The clashes of `window` on each page of each of its tab widgets.
QStringList clashesOnEveryPage(QWidget* window)
{
    QStringList found = clashes(window);
    for (QTabWidget* pages : window->findChildren<QTabWidget*>()) {
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            for (const QString& clash : clashes(window))
                found << QStringLiteral("page %1: ").arg(pages->tabText(i)) + clash;
        }
        pages->setCurrentIndex(shown);
    }
    found.removeDuplicates();
    return found;
}

QStringList menusWithoutLetter(QWidget* window)
{
    QStringList missing;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* menu : bar->actions()) {
            if (!menu->isSeparator() && QKeySequence::mnemonic(menu->text()).isEmpty())
                missing << menu->text();
        }
    }
    return missing;
}

} // namespace

class ShortcutsGlTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void theMainWindow();
    void theDialogs_data();
    void theDialogs();
    void theHelpWindow();
};

void ShortcutsGlTest::theMainWindow()
{
    Mero3KApp window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList found = clashes(&window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    QVERIFY2(menusWithoutLetter(&window).isEmpty(), qPrintable(menusWithoutLetter(&window).join(u'\n')));
    // The handbook keeps its key; What's This is still on the toolbar.
    QCOMPARE(window.action(QStringLiteral("handbook"))->shortcut(), QKeySequence(QStringLiteral("Shift+F1")));
    // Listen has a key of its own, also where it is disabled for want of a
    // sound output: enabled, it clashes with nothing.
    QAction* listen = window.action(QStringLiteral("listen"));
    QCOMPARE(listen->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    listen->setEnabled(true);
    const QStringList withListen = clashes(&window);
    QVERIFY2(withListen.isEmpty(), qPrintable(withListen.join(u'\n')));
    window.document()->setModified(false);
}

void ShortcutsGlTest::theDialogs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("absorbing"); // the Boundary page shows the absorption coefficients
    for (const char* command : {"physics", "excitations", "output", "meshGrid", "algorithm", "movieOptions",
                                "exportMatlab", "changeColors", "marker", "statusTime"})
        QTest::newRow(command) << QString::fromLatin1(command) << false;
    QTest::newRow("physics, absorbing walls") << QStringLiteral("physics") << true;
}

void ShortcutsGlTest::theDialogs()
{
    QFETCH(QString, command);
    QFETCH(bool, absorbing);
    Mero3KApp window;
    if (absorbing)
        window.document()->model->wallModel = WallModel::kAbsorption;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList found;
    QString dialogName;
    onNextModal([&](QWidget* modal) {
        dialogName = QLatin1String(modal->metaObject()->className());
        found = clashesOnEveryPage(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    window.action(command)->trigger();
    QVERIFY(allModalsHandled());
    QVERIFY2(found.isEmpty(), qPrintable(dialogName + QStringLiteral(":\n") + found.join(u'\n')));
    window.document()->setModified(false);
}

void ShortcutsGlTest::theHelpWindow()
{
    HelpWindow help(QUrl(), QStringLiteral("."), nullptr, QStringLiteral("help viewer"));
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QStringList found = clashes(&help);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    QVERIFY2(menusWithoutLetter(&help).isEmpty(), qPrintable(menusWithoutLetter(&help).join(u'\n')));
}

QTEST_MAIN(ShortcutsGlTest)
#include "ShortcutsGlTest.moc"
