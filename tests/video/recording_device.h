// A paint device that draws nothing and records what is drawn on it: text items with
// their font and position, images with the transform in force. The drawing tests count
// what the tests draw through it.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <QTransform>
#include <vector>

namespace kxtest {

// A QPainter opened on a RecordingDevice gets that device's own RecordingEngine, whose callbacks
// append to two lists read back through engine(). QPainter passes on a changed state before the
// next draw call, so the transform saved from it is the one in force for that draw. The lists keep
// growing from one painter to the next, since begin() does not clear them.
struct DrawnText {
    QString text;
    QString family;
    bool italic, underline;
    int pixel_size;
    QPointF at;  // the baseline's start, in device coordinates
};

// The target stays in the painter's logical coordinates, unlike a text's position; map it through
// the transform to get its place on the device.
struct DrawnImage {
    QRectF target;
    QSize image;
    QRectF source;
    QTransform transform;
};

class RecordingEngine : public QPaintEngine {
  public:
    // Claiming all features keeps QPainter from emulating transforms itself, so calls arrive
    // untransformed.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& new_state) override {
        // Other state changes must leave the saved transform alone.
        if (new_state.state() & QPaintEngine::DirtyTransform) transform_ = new_state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override {
        images.push_back({r, image.size(), sr, transform_});
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QFont f = item.font();
        // Under a translation by (5, 0), a baseline start of (10, 20) is recorded as (15, 20). The
        // pixel size is -1 for a font sized in points.
        texts.push_back(
            {item.text(), f.family(), f.italic(), f.underline(), f.pixelSize(), transform_.map(p)});
    }
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnText> texts;
    std::vector<DrawnImage> images;

  private:
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
  public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    RecordingEngine& engine() { return engine_; }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                // A fixed resolution keeps point sizes independent of the display: 12 points make
                // 16 pixels.
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt reads this ratio as fixed point, so the scale itself means 1.0.
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

  private:
    QSize size_;
    // Mutable because the const paintEngine() must hand out a writable engine.
    mutable RecordingEngine engine_;
};

}  // namespace kxtest
