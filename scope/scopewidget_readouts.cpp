// The scope window's axes and read-outs: x range, cursor values, Y offset and spacing per
// channel, the X grid, the cursor buttons and the restore buttons.
#include "scope/scopewidget.h"

#include "scope/scopeformat.h"
#include "scope/scopeplotwidget.h"
#include "ui_scopewidget.h"

#include <QTimer>
#include <cmath>

namespace {

// Keeps the scope's labels and edits in step with the plot's axis ranges and cursor lines, and
// turns clicks and typed values into new ranges. The axes hold the state: a handler changes a
// range, asks for a replot and calls updateInfo, which queues refreshInfo to rebuild the texts
// from the axes. While the plot timer runs, plotMoved sets a flag instead, and drawCapture
// refreshes the texts just before it draws. The X axis counts samples, which become time through
// m_samplePeriodUs outside computer mode. Channels are numbered from 1, so valueAxis takes n where
// m_ch takes n - 1.
const QString kCursorOnStyle = QStringLiteral("background-color: rgb(0, 255, 0);");

// A line's place as a share of its reference axis.
double fraction(double position, const QCPRange &reference)
{
    // An empty reference range gives 0 instead of a division by zero. On a reference of 0 to 10 a
    // line at 2.5 gives 0.25.
    return reference.size() == 0 ? 0 : (position - reference.lower) / reference.size();
}

// The Y spacing text as a number; 1 when it is not one.
double parseScaleValue(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toLower().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 1.0;
}

// A line edit takes a new text only when it differs (setText repaints it even then).
void setEditText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

QString ScopeWidget::getCurrentSampleModeText() const { return ui->comboBoxSampleMode->currentText(); }

QString ScopeWidget::getCurrentSampleTimeText() const { return ui->labelSampleTime->text(); }

QString ScopeWidget::formatTimeWithUnit(double value) { return ScopeFormat::formatTimeWithUnit(value); }

QString ScopeWidget::formatFrequencyWithUnit(double value) { return ScopeFormat::formatFrequencyWithUnit(value); }

QCPAxis *ScopeWidget::valueAxis(int lineNum) const
{
    // Any number outside 1 to 3 ends at the fourth axis, so callers check a sender's number before
    // they come here.
    switch (lineNum) {
    case 1:
        return plot()->yAxis1;
    case 2:
        return plot()->yAxis2;
    case 3:
        return plot()->yAxis3;
    default:
        return plot()->yAxis4;
    }
}

void ScopeWidget::updateInfo()
{
    // A fast capture adds many samples per event-loop pass: the labels follow once per pass.
    if (m_infoPending)
        return;
    // Stays set until refreshInfo clears it, so further calls in the same pass queue nothing. The
    // labels are built after the caller has returned and therefore see its final ranges.
    m_infoPending = true;
    QTimer::singleShot(0, this, &ScopeWidget::refreshInfo);
}

void ScopeWidget::plotMoved()
{
    // While a capture runs the plot is drawn on the plot timer only (and the mouse does not
    // move it): the read-outs that follow the samples (x window, cursor values, offsets)
    // change with that drawing, so they describe the curves shown and a fast capture pays
    // no label or repaint work per pass. The buttons still refresh them at once (updateInfo).
    if (m_plotTimer->isActive())
        m_infoOnDraw = true;
    else
        updateInfo();
}

void ScopeWidget::drawCapture()
{
    // The texts are rebuilt before the replot, from the same ranges the curves are about to be
    // drawn with.
    if (m_infoOnDraw)
        refreshInfo();
    plot()->replot(QCustomPlot::rpRefreshHint);
}

void ScopeWidget::refreshInfo()
{
    // Both flags are cleared before the label work, so a request raised during it queues a new
    // refresh and is not lost.
    m_infoPending = false;
    m_infoOnDraw = false;
    updateXminAndXmax();
    updateXCursorLineInfo();
    updateYCursorLineInfo();
    updateYOffsetLineEdit();
    updateYAxisSpacingLineEdit();
}

void ScopeWidget::updateXminAndXmax()
{
    const QCPRange r = plot()->xAxis->range();
    if (isComputerMode()) {
        // The PC's samples have no time of their own: the bounds count samples.
        ui->labelValeXmin->setText(tr("%1 samples").arg(QString::number(r.lower, 'f', 0)));
        ui->labelValeXmax->setText(tr("%1 samples").arg(QString::number(r.upper, 'f', 0)));
    } else {
        // Sample count times sample period gives microseconds: a bound of 400 at 50 us per sample
        // is 20000 us.
        ui->labelValeXmin->setText(formatTimeWithUnit(r.lower * m_samplePeriodUs));
        ui->labelValeXmax->setText(formatTimeWithUnit(r.upper * m_samplePeriodUs));
    }
}

void ScopeWidget::updateXCursorLineInfo()
{
    ScopePlotWidget *p = plot();
    const bool x1Shown = p->m_cursorline_x1 && p->m_cursorline_x1->isVisible();
    const bool x2Shown = p->m_cursorline_x2 && p->m_cursorline_x2->isVisible();
    if (!x1Shown && !x2Shown) {
        ui->labelValueX1->clear();
        ui->labelValueX2->clear();
        ui->labelValue_dX->clear();
        ui->labelValue_1_dX->clear();
        return;
    }
    // The cursor lines sit on the reference axes, not on the visible ones, so zooming leaves them
    // in place and changes their value. With a reference of 0 to 10, a line at 2.5 and an X range
    // of 100 to 500, the cursor reads 100 + 0.25 * 400 = 200 samples.
    const QCPRange x = p->xAxis->range();
    const QCPRange ref = p->m_refXAxis->range();
    const double x1 = x1Shown ? x.lower + fraction(p->m_cursorline_x1->x(), ref) * x.size() : 0;
    const double x2 = x2Shown ? x.lower + fraction(p->m_cursorline_x2->x(), ref) * x.size() : 0;
    const bool computer = isComputerMode();
    const double t = m_samplePeriodUs;
    if (x1Shown && x2Shown) {
        // Signed: negative when X2 stands left of X1.
        const double dx = x2 - x1;
        if (computer) {
            ui->labelValueX1->setText(QString::number(x1, 'g', 6));
            ui->labelValueX2->setText(QString::number(x2, 'g', 6));
            ui->labelValue_dX->setText(QString::number(dx, 'g', 6));
            ui->labelValue_1_dX->clear();
        } else {
            ui->labelValueX1->setText(formatTimeWithUnit(x1 * t));
            ui->labelValueX2->setText(formatTimeWithUnit(x2 * t));
            ui->labelValue_dX->setText(formatTimeWithUnit(dx * t));
            // A zero distance or a zero sample period has no frequency, so the label is emptied.
            // Otherwise 40 samples at 50 us are 2000 us, and 1000000 / 2000 gives 500 Hz.
            if (dx * t == 0)
                ui->labelValue_1_dX->clear();
            else
                ui->labelValue_1_dX->setText(formatFrequencyWithUnit(1000000.0 / (dx * t)));
        }
        return;
    }
    ui->labelValue_dX->clear();
    ui->labelValue_1_dX->clear();
    const double v = x1Shown ? x1 : x2;
    const QString text = computer ? QString::number(v, 'g', 6) : formatTimeWithUnit(v * t);
    ui->labelValueX1->setText(x1Shown ? text : QString());
    ui->labelValueX2->setText(x2Shown ? text : QString());
}

void ScopeWidget::updateYCursorLineInfo()
{
    ScopePlotWidget *p = plot();
    const bool y1Shown = p->m_cursorline_y1 && p->m_cursorline_y1->isVisible();
    const bool y2Shown = p->m_cursorline_y2 && p->m_cursorline_y2->isVisible();
    const QCPRange ref = p->m_refYAxis->range();
    // The height is worked out once as a share and then applied to the range of each channel: 0.75
    // reads 2.5 on a channel showing -5 to 5. The 0 of a hidden line is a filler that
    // setYCursorLabels does not show.
    const double f1 = y1Shown ? fraction(p->m_cursorline_y1->y(), ref) : 0;
    const double f2 = y2Shown ? fraction(p->m_cursorline_y2->y(), ref) : 0;
    for (int n = 1; n <= kChannels; ++n) {
        const QCPRange r = valueAxis(n)->range();
        const Channel &c = m_ch[n - 1];
        setYCursorLabels(y1Shown, y2Shown, c.valueY1, c.valueY2, c.valuedY, r.lower + f1 * r.size(),
                         r.lower + f2 * r.size(), c.check->isChecked());
    }
}

void ScopeWidget::setYCursorLabels(bool y1Shown, bool y2Shown, QLabel *labelY1, QLabel *labelY2, QLabel *labeldY,
                                   double y1Value, double y2Value, bool channelOn)
{
    labelY1->setText(y1Shown && channelOn ? QString::number(y1Value, 'f', 6) : QString());
    labelY2->setText(y2Shown && channelOn ? QString::number(y2Value, 'f', 6) : QString());
    // Y1 minus Y2, the opposite order to dX: with the home places from toggleCursor, Y1 is the
    // higher line and the difference is positive.
    labeldY->setText(y1Shown && y2Shown && channelOn ? QString::number(y1Value - y2Value, 'f', 6) : QString());
}

void ScopeWidget::updateYOffsetLineEdit()
{
    for (int n = 1; n <= kChannels; ++n) {
        QLineEdit *edit = m_ch[n - 1].yOffset;
        // A field with the focus is left alone, or a refresh would overwrite what the user is
        // typing.
        if (edit->hasFocus())
            continue;
        const QCPRange r = valueAxis(n)->range();
        // The offset is the negated centre of the axis: a range of -3 to 7 has its centre at 2 and
        // shows -2.0000.
        setEditText(edit, QString::number(-(r.lower + r.upper) * 0.5, 'f', 4));
    }
}

void ScopeWidget::updateYAxisSpacingLineEdit()
{
    for (int n = 1; n <= kChannels; ++n) {
        QLineEdit *edit = m_ch[n - 1].ySpacing;
        if (edit->hasFocus())
            continue;
        const QCPRange r = valueAxis(n)->range();
        // The axis height is taken as five divisions, so a range of size 10 shows 2.0E+00.
        // updateYGridSpacing steps from this rounded text, not from the axis.
        setEditText(edit, QString::number(r.size() / 5, 'e', 1).toUpper());
    }
}

// ---- axes -----------------------------------------------------------------------------------

void ScopeWidget::updateXGridSpacing()
{
    QCPAxis *x = plot()->xAxis;
    const QCPRange r = x->range();
    const double c = (r.lower + r.upper) * 0.5;
    const bool up = sender() && sender()->objectName().contains(QLatin1String("Up"));
    // Up narrows the range about its centre and so zooms in: 0 to 110 becomes 5 to 105. The other
    // direction uses the same factor, so one step each way restores the range.
    const double w = up ? r.size() / 1.1 : r.size() * 1.1;
    x->setRange(c - w / 2, c + w / 2);
    plot()->replot(QCustomPlot::rpQueuedReplot);
    updateInfo();
}

void ScopeWidget::updateYOffset()
{
    const int n = senderNumber(sender());
    if (n < 1 || n > kChannels)
        return;
    QCPAxis *axis = valueAxis(n);
    const QCPRange r = axis->range();
    // A twentieth of the height, a quarter of a division. Up lowers both bounds, which lifts the
    // curve: -5 to 5 becomes -5.5 to 4.5, and the offset shown rises from 0 to 0.5.
    const double step = r.size() / 20;
    if (sender()->objectName().contains(QLatin1String("Up")))
        axis->setRange(r.lower - step, r.upper - step);
    else
        axis->setRange(r.lower + step, r.upper + step);
    plot()->replot(QCustomPlot::rpQueuedReplot);
    updateInfo();
}

void ScopeWidget::onYOffsetInputComplete()
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    const int n = senderNumber(sender());
    if (!edit || n < 1 || n > kChannels)
        return;
    // The focus must go before updateInfo's refresh, because updateYOffsetLineEdit skips a focused
    // field.
    edit->clearFocus();
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    QCPAxis *axis = valueAxis(n);
    if (ok && std::isfinite(v)) {
        // The inverse of updateYOffsetLineEdit, with the height kept: an offset of 2 on a height
        // of 10 gives -7 to 3.
        const double half = axis->range().size() * 0.5;
        axis->setRange(-v - half, half - v);
        plot()->replot();
    }
    // Not a number: the shown offset comes back.
    updateInfo();
}

void ScopeWidget::updateYGridSpacing()
{
    const int n = senderNumber(sender());
    if (n < 1 || n > kChannels)
        return;
    const Channel &c = m_ch[n - 1];
    const double step = c.smallScale->isChecked() ? 0.1 : 1.0;
    const double s = parseScaleValue(c.ySpacing->text());
    // A step down from 1 by 1 would give 0, so the value is halved to 0.5 instead. When the typed
    // spacing is itself zero or negative and the step does not lift it above 0, half a step is
    // used.
    double spacing = sender()->objectName().contains(QLatin1String("Up")) ? s + step : s - step;
    if (spacing <= 0)
        spacing = (s > 0 ? s : step) / 2; // the spacing never reaches 0
    // Written directly, since the later refresh passes over this field if it has the focus.
    c.ySpacing->setText(QString::number(spacing, 'e', 1).toUpper());
    QCPAxis *axis = valueAxis(n);
    const double centre = axis->range().center();
    // Two and a half divisions on either side of the centre, matching the five that
    // updateYAxisSpacingLineEdit divides by: a spacing of 2 about 1 gives -4 to 6.
    axis->setRange(centre - 2.5 * spacing, centre + 2.5 * spacing);
    plot()->replot(QCustomPlot::rpQueuedReplot);
    updateInfo();
}

// ---- cursors ------------------------------------------------------------------------------

void ScopeWidget::toggleCursor(int which, QPushButton *button)
{
    ScopePlotWidget *p = plot();
    // The index picks from this array and from both home place arrays below, so all three and the
    // numbers in the click slots must keep the order x1, x2, y1, y2.
    TracerLine *lines[] = {p->m_cursorline_x1, p->m_cursorline_x2, p->m_cursorline_y1, p->m_cursorline_y2};
    TracerLine *line = lines[which];
    if (!line)
        return;
    if (line->isVisible()) {
        line->setVisible(false);
        button->setStyleSheet(QString());
    } else {
        const QCPRange rx = p->m_refXAxis->range();
        const QCPRange ry = p->m_refYAxis->range();
        // The same home places the plot gives its cursor lines.
        const double xs[] = {rx.lower + rx.size() / 4, rx.lower + 3 * rx.size() / 4, rx.lower, rx.upper};
        // A line is sent home whenever it is switched on, so a place it was moved to is not kept
        // across hiding. On references of 0 to 8, X1 and X2 go to 2 and 6 across, Y1 and Y2 to 6
        // and 2 in height.
        const double ys[] = {ry.upper, ry.lower, ry.lower + 3 * ry.size() / 4, ry.lower + ry.size() / 4};
        line->setVisible(true);
        p->placeCursorLine(line, xs[which], ys[which]);
        button->setStyleSheet(kCursorOnStyle);
    }
    p->replot(QCustomPlot::rpQueuedReplot);
    updateInfo();
}

void ScopeWidget::on_pushButton_x1_clicked() { toggleCursor(0, ui->pushButton_x1); }

void ScopeWidget::on_pushButton_x2_clicked() { toggleCursor(1, ui->pushButton_x2); }

void ScopeWidget::on_pushButton_y1_clicked() { toggleCursor(2, ui->pushButton_y1); }

void ScopeWidget::on_pushButton_y2_clicked() { toggleCursor(3, ui->pushButton_y2); }

void ScopeWidget::resetCursorLines()
{
    ScopePlotWidget *p = plot();
    for (TracerLine *line : {p->m_cursorline_x1.data(), p->m_cursorline_x2.data(), p->m_cursorline_y1.data(),
                             p->m_cursorline_y2.data()}) {
        if (line)
            line->setVisible(false);
    }
    // Buttons and lines are reset together, because toggleCursor decides by the line's visibility
    // and the colour has to agree with it. No replot is requested here, just the read-outs.
    for (QPushButton *b : {ui->pushButton_x1, ui->pushButton_x2, ui->pushButton_y1, ui->pushButton_y2})
        b->setStyleSheet(QString());
    updateInfo();
}

// ---- restore ------------------------------------------------------------------------------

void ScopeWidget::restoreButton_clicked_slot()
{
    const int n = senderNumber(sender());
    if (n < 1 || n > kChannels)
        return;
    // Slot 0 of the kept ranges belongs to the X axis, so a channel's number is its index without
    // subtracting 1.
    valueAxis(n)->setRange(m_keptRanges[n]);
    plot()->replot(QCustomPlot::rpQueuedReplot);
    updateInfo();
}

void ScopeWidget::restoreAxisRanges()
{
    plot()->xAxis->setRange(m_keptRanges[0]);
    for (int n = 1; n <= kChannels; ++n)
        valueAxis(n)->setRange(m_keptRanges[n]);
    plot()->replot(QCustomPlot::rpQueuedReplot);
    updateInfo();
}
