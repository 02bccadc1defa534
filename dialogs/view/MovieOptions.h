#pragma once

#include "DialogSupport.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class HelpWindow;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
struct DocumentSettings;

/// The movie options dialog: directory, image format, quality, a fixed
/// image size and a colour depth for movie images and screenshots, and
/// whether Record writes those images or one MP4 movie with sound (its frame
/// rate, pace and soundtrack).
class MovieOptions : public QDialog {
    Q_OBJECT

public:
    /// The largest image side stored, in pixels: an off-screen buffer of
    /// 8192 x 8192 still fits what common OpenGL drivers allow (the view
    /// also clamps to its context's own limit when it renders).
    static constexpr int kMaxFrameSide = 8192;

    explicit MovieOptions(QWidget* parent = nullptr, const QString& name = {});
    ~MovieOptions() override;

    /// Fills the widgets from the `movie` settings. A format not in
    /// formatList (compared exactly) is reported in a warning box on the
    /// parent and the first format is chosen.
    void load(const DocumentSettings& settings);
    /// Writes the `movie` settings: the directory as typed, the chosen
    /// format, the quality (-1 for "default"), each size only when its
    /// text is an integer (clamped to 1 ... kMaxFrameSide), the two switches
    /// and the colour depth (1, 8, 16 or 32); the MP4 choice, its frame
    /// rate, its pace (only when the text is a number above 0) and its
    /// soundtrack's output (the spin box counts from 1 as the dialogs do,
    /// 0 "none"; the document from 0, -1 none).
    void store(DocumentSettings& settings) const;

    /// The formats the image writer can write, upper case, in its order.
    QStringList formatList;

    QGroupBox* groupBox5;
    QLabel* textLabel1;
    QLineEdit* editFilename;
    QPushButton* buttonFilename;
    QGroupBox* groupBox6;
    QLabel* textLabel2;
    QComboBox* comboFormat;
    QLabel* textLabel1_2;
    QComboBox* comboQuality;        // 0 "default", 1 "user defined"
    QSlider* sliderQuality;
    QCheckBox* checkResize;
    QLineEdit* lineSizeX;           // pixels
    QLabel* textLabel2_2;
    QLineEdit* lineSizeY;           // pixels
    QCheckBox* checkDepth;
    QComboBox* comboDepth;
    QGroupBox* groupBoxFile;
    QRadioButton* radioImages;
    QRadioButton* radioVideo;
    QLabel* textLabelFps;
    QSpinBox* spinFps;              // movie frames per second
    QLabel* textLabelSpeed;
    QLineEdit* editSpeed;           // simulated seconds per movie second
    QLabel* textLabelAudio;
    QSpinBox* spinAudio;            // output number from 1; 0 "none"
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    QPointer<HelpWindow> helpWindow;

public slots:
    void slotQualityDefault(int index);

protected slots:
    virtual void languageChange();
    void slotFileSearch();
    void slotHelp();
    void slotHelpClose();

private:
    DialogButtons buttons_;
    QString loadedSpeed_;           // editSpeed as load() filled it
};
