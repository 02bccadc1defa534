// The Matlab export dialog: file name and the two switches, loaded from a
// document and stored back, and the file chooser.

#include "ExportDialog.h"

#include "ViewDialogTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

// Each slot is a Qt Test case, and each slot ending in _data supplies the rows that its namesake
// runs once apiece, fetching the columns with QFETCH.
class ExportDialogTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void widgets();
    void opening();
    void loadAndStore_data();
    void loadAndStore();
    void fileChooser_data();
    void fileChooser();
    void cancelledFileChooserKeepsTheName();
    void okWithoutEditsKeepsTheDocument();
    void cancelChangesNothing();
    void help();
};

// Each row names a child widget by object name and gives its expected text, then a shortcut such
// as Alt+I, then a buddy widget name; an empty string in the last two columns means none is
// expected.
void ExportDialogTest::texts_data()
{
    addTextColumns();
    QTest::newRow("groupBox1") << "groupBox1" << "Settings" << "" << "";
    QTest::newRow("textLabel1") << "textLabel1" << "Export current wave-field to the Matlab-file:" << "" << "";
    QTest::newRow("buttonSearch") << "buttonSearch" << ". . ." << "" << "";
    QTest::newRow("checkComments") << "checkComments" << "write further &Information (Comments) into the file"
                                   << "Alt+I" << "";
    QTest::newRow("checkPlotting") << "checkPlotting" << "create &Plotting-commands" << "Alt+P" << "";
    addButtonRows();
}

// Runs once per row of texts_data against an ExportDialog; the string passed is the caption the
// helper expects besides the rows.
void ExportDialogTest::texts()
{
    checkTextRowOf<ExportDialog>(QStringLiteral("Export Matlab-file"));
}

void ExportDialogTest::widgets()
{
    // Built with no arguments, so only the names the constructor itself gives are checked.
    ExportDialog unnamed;
    checkObjectNames(unnamed, QStringLiteral("ExportDialog"), QStringLiteral("export"));
}

void ExportDialogTest::opening()
{
    ExportDialog dialog;
    // The dialog is filled from a default document before its opening size is compared.
    dialog.load(DocumentSettings());
    checkOpening(dialog, QSize(483, 275));
}

// An empty typed leaves the loaded name alone; otherwise typed replaces the line edit text and
// must reach the document unchanged.
void ExportDialogTest::loadAndStore_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<bool>("comments");
    QTest::addColumn<bool>("plotting");
    QTest::addColumn<QString>("typed");
    // These are the values a default DocumentSettings carries, the same wavefield2D.m that
    // cancelledFileChooserKeepsTheName reads after loading defaults.
    QTest::newRow("new document") << "wavefield2D.m" << true << true << "";
    QTest::newRow("both off") << "field.m" << false << false << "";
    QTest::newRow("comments only") << "field.m" << true << false << "";
    QTest::newRow("plotting only") << "field.m" << false << true << "";
    // A name without ".m" is used as typed.
    QTest::newRow("typed without extension") << "wavefield2D.m" << true << true << "results/field";
    // A leading blank is kept, so " my field.m" is stored with its blank.
    QTest::newRow("typed with blanks") << "wavefield2D.m" << false << true << " my field.m";
}

void ExportDialogTest::loadAndStore()
{
    QFETCH(QString, filename);
    QFETCH(bool, comments);
    QFETCH(bool, plotting);
    QFETCH(QString, typed);
    DocumentSettings settings;
    settings.exportfile.filename = filename;
    settings.exportfile.comments = comments;
    settings.exportfile.plotting = plotting;
    ExportDialog dialog;
    dialog.load(settings);
    // load() copies each of the three fields into its own widget.
    QCOMPARE(dialog.lineEdit1->text(), filename);
    QCOMPARE(dialog.checkComments->isChecked(), comments);
    QCOMPARE(dialog.checkPlotting->isChecked(), plotting);
    // A store() right after load() must give back the same three values, so an unchanged dialog is
    // a lossless round trip.
    dialog.store(settings);
    QCOMPARE(settings.exportfile.filename, filename);
    QCOMPARE(settings.exportfile.comments, comments);
    QCOMPARE(settings.exportfile.plotting, plotting);

    // The text is cleared first because keyClicks inserts at the cursor instead of replacing what
    // is there.
    if (!typed.isEmpty()) {
        dialog.lineEdit1->clear();
        QTest::keyClicks(dialog.lineEdit1, typed);
    }
    // Each click flips its box, so both stored switches must be the negation of the loaded ones;
    // the comments-only row loads true and false and then stores false and true.
    dialog.checkComments->click();
    dialog.checkPlotting->click();
    dialog.store(settings);
    QCOMPARE(settings.exportfile.filename, typed.isEmpty() ? filename : typed);
    QCOMPARE(settings.exportfile.comments, !comments);
    QCOMPARE(settings.exportfile.plotting, !plotting);
}

void ExportDialogTest::fileChooser_data()
{
    // Both a new and an existing target are tried; in AnyFile mode the chooser must accept a name
    // that does not exist yet.
    QTest::addColumn<bool>("exists");
    QTest::newRow("new file") << false;
    QTest::newRow("existing file") << true;
}

void ExportDialogTest::fileChooser()
{
    QFETCH(bool, exists);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString chosen = QDir(root.path()).absoluteFilePath(QStringLiteral("chosen.m"));
    if (exists) {
        // Opening for writing creates the empty file; QFile closes it when it goes out of scope.
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    DocumentSettings settings;
    // The current name lies in the temporary directory, and that directory is what
    // checkFileChooser later expects as the chooser's start.
    settings.exportfile.filename = QDir(root.path()).absoluteFilePath(QStringLiteral("before.m"));
    ExportDialog dialog;
    dialog.load(settings);

    // The chooser is opened through buttonSearch and answered with chosen; the returned record
    // carries the caption, mode, filters and start directory checked next.
    const FileChooserSeen seen = pickInFileChooser(dialog, dialog.buttonSearch, chosen);
    QVERIFY(allModalsHandled());
    checkFileChooser(seen, QStringLiteral("Matlab-file"), QFileDialog::AnyFile,
                     QStringList{QStringLiteral("Matlab-files (*.m)")}, root.path());
    // The picked path replaces the line edit text and reaches the document only through store().
    QCOMPARE(dialog.lineEdit1->text(), chosen);
    dialog.store(settings);
    QCOMPARE(settings.exportfile.filename, chosen);
}

void ExportDialogTest::cancelledFileChooserKeepsTheName()
{
    DocumentSettings settings;
    ExportDialog dialog;
    dialog.load(settings);
    // Default settings load wavefield2D.m, and that text must survive a cancelled chooser even
    // though another path was offered to it.
    cancelFileChooser(dialog.buttonSearch, QDir::temp().absoluteFilePath(QStringLiteral("other.m")));
    QVERIFY(allModalsHandled());
    QCOMPARE(dialog.lineEdit1->text(), QStringLiteral("wavefield2D.m"));
}

void ExportDialogTest::okWithoutEditsKeepsTheDocument()
{
    DocumentSettings settings;
    // A name without .m and comments switched off are both non-default, so pressing OK must keep
    // them exactly.
    settings.exportfile.filename = QStringLiteral("field without extension");
    settings.exportfile.comments = false;
    checkOkKeepsDocument<ExportDialog>(settings);
}

void ExportDialogTest::cancelChangesNothing()
{
    DocumentSettings settings;
    ExportDialog dialog;
    dialog.load(settings);
    // The lambda edits every widget; after Cancel the document must still match what was loaded.
    checkCancelKeepsDocument<ExportDialog>(dialog, settings, [](ExportDialog& exporter) {
        exporter.lineEdit1->setText(QStringLiteral("other.m"));
        exporter.checkComments->click();
        exporter.checkPlotting->click();
    });
}

void ExportDialogTest::help()
{
    ExportDialog dialog;
    // Help for this dialog points at this anchor of the simulation page.
    checkContextHelp(dialog, dialog.helpWindow, QStringLiteral("docs/en/simulation.html#ss3"));
}

QTEST_MAIN(ExportDialogTest)
#include "ExportDialogTest.moc"
