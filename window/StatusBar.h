#pragma once
// The window's status bar: sunken panels side by side, each with a fixed
// width but the last, which reaches to the right edge.
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace orvale {

class StatusBar : public QWidget {
public:
    StatusBar(const QVector<int>& panel_widths, QWidget* parent = nullptr);

    QString panelText(int index) const { return texts_.value(index); }
    // `shortenable` is a part of the text (a file name) that loses its
    // middle first when the text does not fit its panel.
    void setPanelText(int index, const QString& text, const QString& shortenable = QString());
    // What the panel shows: its text, or when that does not fit, its start
    // and its end with an ellipsis in the middle of the shortenable part
    // (else of the whole text). A shortened text is the panel's tooltip.
    QString shownText(int index) const;
    QString panelToolTip(int index) const;
    int panelCount() const { return static_cast<int>(widths_.size()); }
    QRect panelRect(int index) const;
    // The room a panel gives its text.
    int textRoom(int index) const { return panelRect(index).width() - 5; }
    // A fixed panel grows to at least `width` pixels (never below the width
    // it was made with), so that its text shows whole.
    void widenPanel(int index, int width);

    // The pixels a text takes in the panels' font, its ink included.
    int textWidth(const QString& text) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<int> widths_;
    QVector<int> designed_;
    QStringList texts_;
    QStringList shortenable_;
};

} // namespace orvale
