/*
 * Edits the walls' absorption coefficients in a table, one value per wall or one per octave band,
 * and shows beneath them the Eyring reverberation time that the current values would give. load
 * fills the working `walls` and keeps a copy in `loaded_`. The table is built from `walls` for the
 * room shape last given to setRoom. Cell edits write back into `walls`, and store hands each wall
 * to the model, keeping the loaded form of a wall whose values did not change. Each change, and
 * each keystroke passed on by the delegate, rebuilds a scratch model through store to recompute
 * the prediction row.
 */
#include "AbsorptionPanel.h"

#include "DialogSupport.h"
#include "ModelCodes.h"
#include "SimulationModel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Editors that tell the panel every keystroke, so the prediction follows
// the typing and not only the committed value.
class LiveEntryDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the panel, so the panel deletes it.
    explicit LiveEntryDelegate(AbsorptionPanel* panel) : QStyledItemDelegate(panel), panel_(panel) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line-edit editors report keystrokes; any other editor is returned unchanged.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            AbsorptionPanel* panel = panel_;
            // Row and column are captured when the editor opens, so each keystroke is previewed
            // for the cell being edited.
            const int row = index.row();
            const int column = index.column();
            // textEdited fires only for user typing, not for programmatic setText. Using the panel
            // as the context object drops the connection if the panel goes first.
            QObject::connect(line, &QLineEdit::textEdited, panel,
                             [panel, row, column](const QString& text) { panel->previewEntry(row, column, text); });
        }
        return editor;
    }

private:
    AbsorptionPanel* panel_;
};

} // namespace

AbsorptionPanel::AbsorptionPanel(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("groupAbsorption"));
    checkBands = new QCheckBox(this);
    checkBands->setObjectName(QStringLiteral("checkBands"));
    tableAbsorption = new QTableWidget(this);
    tableAbsorption->setObjectName(QStringLiteral("tableAbsorption"));
    tableAbsorption->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableAbsorption->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableAbsorption->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Replaces the default delegate so typing in a cell updates the prediction row before the
    // value is committed.
    tableAbsorption->setItemDelegate(new LiveEntryDelegate(this));
    checkExact = new QCheckBox(this);
    checkExact->setObjectName(QStringLiteral("checkExact"));
    labelPrediction = new QLabel(this);
    labelPrediction->setObjectName(QStringLiteral("labelPrediction"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(checkBands);
    layout->addWidget(tableAbsorption);
    layout->addWidget(labelPrediction);
    layout->addWidget(checkExact);
    layout->addStretch(1);

    connect(checkBands, &QCheckBox::toggled, this, &AbsorptionPanel::bandsToggled);
    // cellChanged also fires when code writes into a cell, so every code path that fills cells
    // blocks the table's signals.
    connect(tableAbsorption, &QTableWidget::cellChanged, this, &AbsorptionPanel::cellEdited);
    // Sets the texts and, through showTable, builds the table for the default shape.
    languageChange();
}

void AbsorptionPanel::languageChange()
{
    setTitle(tr("Absorption Coefficients"));
    checkBands->setText(tr("&Per octave band"));
    checkBands->setToolTip(tr("One coefficient for each octave band from 125 Hz to 4 kHz, as materials are tabled; "
                              "between the band centres the coefficient is interpolated"));
    checkExact->setText(tr("E&xact decays of the rectangle's harmonics"));
    checkExact->setToolTip(tr("Solves each harmonic's decay for the walls exactly instead of to first order: "
                              "right also for strongly absorbing walls, at some cost when the run is prepared"));
    tableAbsorption->setToolTip(tr("Random-incidence absorption coefficient α of each wall: 0 is rigid, at most 0.95"));
    // Rebuilds the table so the headers and wall names pick up the new language.
    showTable();
}

// Fills `count` with the number of walls the current shape has and returns them in row order.
// Entries past `count` only pad the array. Any shape code other than circle or triangle gets the
// rectangle's four sides.
std::array<AbsorptionPanel::Wall, 4> AbsorptionPanel::shownWalls(int* count) const
{
    switch (shape_) {
    case RoomShape::kCircle:
        *count = 1;
        return {Rim, Rim, Rim, Rim};
    case RoomShape::kTriangle:
        *count = 3;
        return {Left, Bottom, Hypotenuse, Hypotenuse};
    default:
        *count = 4;
        return {Left, Right, Top, Bottom};
    }
}

int AbsorptionPanel::rowOf(Wall wall) const
{
    int count = 0;
    const auto shown = shownWalls(&count);
    // Linear search over the shown entries only, so the padding entries of a circle or triangle
    // never match.
    for (int row = 0; row < count; ++row)
        if (shown[static_cast<size_t>(row)] == wall)
            return row;
    return -1;
}

void AbsorptionPanel::showTable()
{
    // Without the blocker every setItem below would reach cellEdited.
    const QSignalBlocker blocker(tableAbsorption);
    int count = 0;
    const auto shown = shownWalls(&count);
    const int columns = banded ? WallAbsorption::kBands : 1;
    // One row per shown wall, plus a last row for the predicted times.
    tableAbsorption->setRowCount(count + 1);
    tableAbsorption->setColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        const QString header = banded
            ? tr("%1 Hz").arg(WallAbsorption::kBandCentres[static_cast<size_t>(c)])
            : tr("α (all bands)");
        tableAbsorption->setHorizontalHeaderItem(c, new QTableWidgetItem(header));
    }
    // Indexed by the Wall enum, so the order must match it. Only the triangle's legs get their own
    // names.
    const QString names[WallCount] = {
        shape_ == RoomShape::kTriangle ? tr("Left leg (x1 = 0)") : tr("Left side"),
        tr("Right side"),
        tr("Top side"),
        shape_ == RoomShape::kTriangle ? tr("Bottom leg (x2 = l_2)") : tr("Bottom side"),
        tr("Hypotenuse"),
        tr("Rim"),
    };
    for (int row = 0; row < count; ++row) {
        const Wall wall = shown[static_cast<size_t>(row)];
        tableAbsorption->setVerticalHeaderItem(row, new QTableWidgetItem(names[wall]));
        for (int c = 0; c < columns; ++c) {
            // With bands off there is a single column, and it shows alpha[0].
            const double alpha = walls[static_cast<size_t>(wall)].alpha[static_cast<size_t>(c)];
            tableAbsorption->setItem(row, c, new QTableWidgetItem(generalNumber(alpha)));
        }
    }
    tableAbsorption->setVerticalHeaderItem(count, new QTableWidgetItem(tr("T60 (Eyring)")));
    for (int c = 0; c < columns; ++c) {
        auto* item = new QTableWidgetItem;
        // The prediction row can be read but not edited, and it takes the window colour to stand
        // apart from the coefficients.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setBackground(palette().window());
        tableAbsorption->setItem(count, c, item);
    }
    // Every row in sight, the predictions included: the table never scrolls.
    int height = tableAbsorption->horizontalHeader()->sizeHint().height() + 2 * tableAbsorption->frameWidth();
    // The loop goes to `<= count` so that the prediction row is counted too.
    for (int row = 0; row <= count; ++row)
        height += tableAbsorption->verticalHeader()->sectionSize(row);
    tableAbsorption->setFixedHeight(height);
    // Fills the prediction row that was just created empty.
    showPrediction();
}

void AbsorptionPanel::previewEntry(int row, int column, const QString& text)
{
    double value = 0.0;
    // Out-of-range numbers are previewed clamped, as cellEdited would store them. Text that is not
    // a number shows the prediction for the stored values.
    if (readFiniteNumber(text, &value))
        showPrediction(row, column, std::clamp(value, 0.0, WallAbsorption::kMaxAlpha));
    else
        showPrediction();
}

void AbsorptionPanel::showPrediction(int row, int column, double tentative)
{
    // A scratch model that holds only this panel's inputs. store fills in its walls, so `walls`
    // itself is never touched by a preview.
    SimulationModel room;
    room.shape = shape_;
    room.sizeX = sizeX_;
    room.sizeY = sizeY_;
    room.radius = radius_;
    room.wave = wave_;
    store(room);
    int count = 0;
    const auto shown = shownWalls(&count);
    // Rows past the shown walls, including the prediction row, and the default row of -1 leave the
    // scratch walls as stored.
    if (row >= 0 && row < count && column >= 0) {
        // Maps the Wall enum to the model's members in the same order that store and load use.
        WallAbsorption* typed[WallCount] = {&room.absorptionLeft, &room.absorptionRight, &room.absorptionTop,
                                            &room.absorptionBottom, &room.absorptionHypotenuse, &room.absorptionRim};
        WallAbsorption& wall = *typed[shown[static_cast<size_t>(row)]];
        // A banded entry changes just that band. Without bands, the entry stands for the wall's
        // single value.
        if (banded && column < WallAbsorption::kBands) {
            wall.alpha[static_cast<size_t>(column)] = tentative;
            wall.banded = true;
        } else if (!banded) {
            wall.setUniform(tentative);
        }
    }
    // The prediction row is always the last one.
    const int predictions = tableAbsorption->rowCount() - 1;
    const QSignalBlocker blocker(tableAbsorption);
    for (int c = 0; c < tableAbsorption->columnCount(); ++c) {
        // Without bands every frequency has the same α: 500 Hz stands for all.
        const double centre = banded ? WallAbsorption::kBandCentres[static_cast<size_t>(c)] : 500.0;
        const double t60 = wallabsorption::eyringReverberationTime(room, centre);
        if (QTableWidgetItem* item = tableAbsorption->item(predictions, c))
            item->setText(std::isfinite(t60) ? tr("%1 s").arg(t60, 0, 'f', t60 < 10.0 ? 2 : 1) : tr("infinite"));
    }
    labelPrediction->setText(tr("Eyring: T60 = 6·ln10·π·S / (c·U·(−ln(1 − ᾱ)))"));
    labelPrediction->setToolTip(tr("The reverberation time of a two-dimensional room of area S and perimeter U "
                                   "whose walls absorb ᾱ on average, weighted by their lengths"));
}

QStringList AbsorptionPanel::predictions() const
{
    QStringList shown;
    // Reads back the prediction row as shown. A missing item gives an empty string, so the list
    // always has one entry per column.
    const int row = tableAbsorption->rowCount() - 1;
    for (int c = 0; c < tableAbsorption->columnCount(); ++c)
        shown.append(tableAbsorption->item(row, c) ? tableAbsorption->item(row, c)->text() : QString());
    return shown;
}

void AbsorptionPanel::cellEdited(int row, int column)
{
    int count = 0;
    const auto shown = shownWalls(&count);
    // Edits to the prediction row, which cannot be edited anyway, and out-of-range cells are
    // ignored.
    if (row < 0 || row >= count || column < 0)
        return;
    WallAbsorption& wall = walls[static_cast<size_t>(shown[static_cast<size_t>(row)])];
    double value = 0.0;
    QTableWidgetItem* item = tableAbsorption->item(row, column);
    if (item && readFiniteNumber(item->text(), &value)) {
        // For example, a typed 1.2 is stored as kMaxAlpha and a negative value as 0.
        value = std::clamp(value, 0.0, WallAbsorption::kMaxAlpha);
        if (banded)
            wall.alpha[static_cast<size_t>(column)] = value;
        else
            wall.setUniform(value);
    }
    // A refused or held entry shows what the wall keeps.
    if (item) {
        const QSignalBlocker blocker(tableAbsorption);
        item->setText(generalNumber(wall.alpha[static_cast<size_t>(banded ? column : 0)]));
    }
    showPrediction();
}

void AbsorptionPanel::bandsToggled(bool on)
{
    // The toggled signal can repeat the current state, and load blocks the box entirely, so only a
    // real change rebuilds the table.
    if (on == banded)
        return;
    banded = on;
    for (WallAbsorption& wall : walls) {
        if (on) {
            // Turning bands on copies the single value shown into every band, for example 0.3
            // becomes 0.3 in each column.
            wall.alpha.fill(wall.alpha[0]);
        } else {
            // One value for a wall tabled by bands: its value at mid frequencies.
            wall.setUniform(wall.at(500.0));
        }
        wall.banded = on;
    }
    // The number of columns has changed, so the table is rebuilt.
    showTable();
}

void AbsorptionPanel::setRoom(int shape, double sizeX, double sizeY, double radius, double wave)
{
    // Only a new shape changes which walls are shown. A size or speed change only needs new
    // predictions.
    const bool newWalls = shape != shape_;
    shape_ = shape;
    // Exact decays are offered for the rectangle only.
    checkExact->setEnabled(shape == RoomShape::kRectangle);
    sizeX_ = sizeX;
    sizeY_ = sizeY;
    radius_ = radius;
    wave_ = wave;
    if (newWalls)
        showTable();
    else
        showPrediction();
}

void AbsorptionPanel::load(const SimulationModel& model)
{
    // Copied in Wall enum order.
    walls = {model.absorptionLeft, model.absorptionRight, model.absorptionTop,
             model.absorptionBottom, model.absorptionHypotenuse, model.absorptionRim};
    // The untouched copy that store compares against.
    loaded_ = walls;
    // Bands are shown if any wall has them.
    banded = std::any_of(walls.begin(), walls.end(), [](const WallAbsorption& w) { return w.banded; });
    // One way of showing for all walls: a wall of one value shows it in every band.
    for (WallAbsorption& wall : walls) {
        if (banded && !wall.banded) {
            wall.alpha.fill(wall.alpha[0]);
            wall.banded = true;
        }
    }
    {
        // Blocked so that setting the box does not reach bandsToggled, which would convert the
        // walls again.
        const QSignalBlocker blocker(checkBands);
        checkBands->setChecked(banded);
    }
    // Kept so that store can hand back an accuracy code that the check box cannot show.
    loadedAccuracy = model.absorptionAccuracy;
    checkExact->setChecked(model.absorptionAccuracy == AbsorptionAccuracy::kExact);
    showTable();
}

void AbsorptionPanel::store(SimulationModel& model) const
{
    // A wall the user left alone keeps the form it was loaded in.
    const auto kept = [this](Wall wall) {
        const WallAbsorption& shown = walls[static_cast<size_t>(wall)];
        const WallAbsorption& loaded = loaded_[static_cast<size_t>(wall)];
        for (const double centre : WallAbsorption::kBandCentres)
            if (shown.at(centre) != loaded.at(centre))
                return shown;
        return loaded;
    };
    model.absorptionLeft = kept(Left);
    model.absorptionRight = kept(Right);
    model.absorptionTop = kept(Top);
    model.absorptionBottom = kept(Bottom);
    model.absorptionHypotenuse = kept(Hypotenuse);
    model.absorptionRim = kept(Rim);
    // A code the box does not know stays as loaded while the box is off.
    const bool known = loadedAccuracy == AbsorptionAccuracy::kFirstOrder || loadedAccuracy == AbsorptionAccuracy::kExact;
    // Checked always means exact. Unchecked gives first order when the loaded code was one of the
    // two known codes; otherwise the loaded code is kept.
    model.absorptionAccuracy = checkExact->isChecked() ? AbsorptionAccuracy::kExact
        : known                                       ? AbsorptionAccuracy::kFirstOrder
                                                      : loadedAccuracy;
}
