#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

class QImage;

// The text canvas of a surface. One object for the surface's whole life, so
// its brush and font settings carry over from frame to frame; it takes a
// drawing context on the surface at the first text of a frame and gives it
// back on Release().
class TDXCanvas {
public:
    explicit TDXCanvas(QImage &surface);
    TDXCanvas(const TDXCanvas &) = delete;
    TDXCanvas &operator=(const TDXCanvas &) = delete;

    // Text drawn afterwards leaves its background as it is.
    void SetBrushClear();
    void SetFontColor(QRgb colour);
    // Points at 96 dots per inch: 8 points give the 11-pixel character height.
    void SetFontSize(int points);
    // (x, y) is the top-left corner of the first character cell.
    void TextOut(int x, int y, const QString &text);
    void Release();

private:
    QPainter &Context();

    QImage &surface_;
    QPainter context_;
    QFont font_;
    QColor fontColor_{Qt::black};
    bool brushClear_ = false;
};
