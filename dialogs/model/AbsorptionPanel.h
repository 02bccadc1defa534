#pragma once

#include "WallAbsorption.h"

#include <QGroupBox>

#include <array>

class QCheckBox;
class QLabel;
class QTableWidget;
class SimulationModel;

/// The absorption coefficients of the room's walls on the Boundary page:
/// one α per wall, or one per octave band, and the reverberation time that
/// the two-dimensional Eyring formula predicts for them, updated as the
/// user types. It shows the walls of the form it is told of and keeps the
/// values of the others as loaded.
class AbsorptionPanel : public QGroupBox {
    Q_OBJECT

public:
    /// Walls in the order of the model's absorption members.
    enum Wall { Left = 0, Right, Top, Bottom, Hypotenuse, Rim, WallCount };

    explicit AbsorptionPanel(QWidget* parent = nullptr);

    void load(const SimulationModel& model);
    /// Writes every wall's coefficients, one value or six as the panel shows.
    void store(SimulationModel& model) const;

    /// The room the prediction is for: form code (1 rectangle, 2 circle,
    /// 3 triangle), sizes (m) and c² (m²/s²). Shows that form's walls.
    void setRoom(int shape, double sizeX, double sizeY, double radius, double wave);

    /// The row of the table that shows `wall`, -1 when the form has no such wall.
    int rowOf(Wall wall) const;
    /// The predicted reverberation times as shown, one per column.
    QStringList predictions() const;

    void languageChange();
    /// The predictions while a cell is being typed into, before it is
    /// committed: `text` as the cell's value if it is a number.
    void previewEntry(int row, int column, const QString& text);

    QCheckBox* checkBands;
    QCheckBox* checkExact; // the rectangle's exact decays instead of the first order
    QTableWidget* tableAbsorption;
    QLabel* labelPrediction;

    // Working values, exactly as loaded until the user edits a cell.
    std::array<WallAbsorption, WallCount> walls{};
    bool banded = false;
    int loadedAccuracy = 0;

private:
    void showTable();
    // The predicted times for the stored values; with `column` ≥ 0, as if
    // the cell at `row`, `column` held `tentative`.
    void showPrediction(int row = -1, int column = -1, double tentative = 0.0);
    void cellEdited(int row, int column);
    void bandsToggled(bool on);
    std::array<Wall, 4> shownWalls(int* count) const;

    std::array<WallAbsorption, WallCount> loaded_{};
    int shape_ = 1;
    double sizeX_ = 6.0;
    double sizeY_ = 6.0;
    double radius_ = 0.5;
    double wave_ = 0.0;
};
