// The spin boxes and the clickable label the model dialogs are built from.

#include "DoubleSpinBox.h"
#include "OwnLabel.h"
#include "OwnSpinBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

class InputWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void doubleShowsThousandths_data();
    void doubleShowsThousandths();
    void doubleReadsTypedText_data();
    void doubleReadsTypedText();
    void doubleKeepsTextThatStillDenotesTheValue();
    void doubleStepsStopAtTheLimit();
    void doubleReportsEveryTextChange();
    void ownSpinBoxReportsKeystrokesAndValidates();
    void labelReportsPressesOfAnyButton();
};

void InputWidgetsTest::doubleShowsThousandths_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 500 << "0.500";
    QTest::newRow("minus one") << -1000 << "-1.000";
    QTest::newRow("zero") << 0 << "0.000";
    QTest::newRow("five thousandths") << 5 << "0.005";
}

void InputWidgetsTest::doubleShowsThousandths()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    DoubleSpinBox box(-1000, 1000, 1);
    box.setValue(value == 0 ? 1 : 0); // a change, so the text is redrawn
    box.setValue(value);
    QCOMPARE(box.text(), text);
}

void InputWidgetsTest::doubleReadsTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    // Truncation toward zero, both signs; the text still denotes the value.
    QTest::newRow("0.0005") << "0.0005" << 0 << "0.0005";
    QTest::newRow("-0.0009") << "-0.0009" << 0 << "-0.0009";
    QTest::newRow("typed as is") << "0.5" << 500 << "0.5";
    QTest::newRow("above the range") << "1.5" << 1000 << "1.000";
    // Clamped as a real number: 1e10 thousandths do not fit an int.
    QTest::newRow("huge") << "1e10" << 1000 << "1.000";
    QTest::newRow("huge negative") << "-1e10" << -1000 << "-1.000";
    // No finite number: the old value stays and is shown again.
    QTest::newRow("letters") << "abc" << 250 << "0.250";
    QTest::newRow("nan") << "nan" << 250 << "0.250";
    QTest::newRow("inf") << "inf" << 250 << "0.250";
}

void InputWidgetsTest::doubleReadsTypedText()
{
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(QString, shown);
    DoubleSpinBox box(-1000, 1000, 1);
    box.setValue(250);
    box.findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(&box, typed);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), value);
    QCOMPARE(box.text(), shown);
}

void InputWidgetsTest::doubleKeepsTextThatStillDenotesTheValue()
{
    DoubleSpinBox box(-1000, 1000, 1);
    box.findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(&box, "0.5");
    // A program reaction to the typed text sets the same value again.
    box.setValue(500);
    QCOMPARE(box.text(), QStringLiteral("0.5"));
    box.setValue(501);
    QCOMPARE(box.text(), QStringLiteral("0.501"));
}

void InputWidgetsTest::doubleStepsStopAtTheLimit()
{
    DoubleSpinBox box(-1000, 1000, 1);
    box.setValue(999);
    box.stepUp();
    QCOMPARE(box.value(), 1000);
    QCOMPARE(box.text(), QStringLiteral("1.000"));
    box.stepUp();
    QCOMPARE(box.value(), 1000);
}

void InputWidgetsTest::doubleReportsEveryTextChange()
{
    DoubleSpinBox box(-1000, 1000, 1);
    QSignalSpy spy(&box, &DoubleSpinBox::newText);
    box.findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(&box, "-0.2");
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("-0.2"));
    spy.clear();
    box.setValue(300);
    QVERIFY(!spy.isEmpty()); // set by the program counts too
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("0.300"));
}

void InputWidgetsTest::ownSpinBoxReportsKeystrokesAndValidates()
{
    OwnSpinBox box(0, 1000, 1);
    box.setValue(7);
    QSignalSpy spy(&box, &OwnSpinBox::newText);
    box.findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(&box, "4x2");
    // The letter is refused by the integer validator, the digits are reported.
    QCOMPARE(box.text(), QStringLiteral("42"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("4"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("42"));
}

void InputWidgetsTest::labelReportsPressesOfAnyButton()
{
    OwnLabel label;
    label.resize(145, 73);
    QSignalSpy spy(&label, &OwnLabel::signalClicked);
    // QTest takes the point (0, 0) for "the centre", so the presses are sent by hand.
    const auto press = [&label](Qt::MouseButton button, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, label.mapToGlobal(at), button, button, {});
        QApplication::sendEvent(&label, &event);
    };
    press(Qt::LeftButton, QPoint(0, 0));
    press(Qt::RightButton, QPoint(60, 43));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), (QList<QVariant>{0, 0}));
    QCOMPARE(spy.at(1), (QList<QVariant>{60, 43}));
}

QTEST_MAIN(InputWidgetsTest)
#include "InputWidgetsTest.moc"
