// The fader's persisted properties from arbitrary content: a bag of named
// values of any type, read by the control the host creates from it. Whatever
// the bag holds, the control comes up with a direction and a numeric lower
// bound, and what it writes back makes a control with the same properties that
// writes the same bag again.
//
// Input: two bytes for the control's size, then entries: a key byte (one of
// the property names, or another name), a type byte and the value's bytes.

#include "fuzzapplication.h"
#include "fuzzcheck.h"

#include "fader/propertybag.h"
#include "fader/registry.h"
#include "fader/scroller.h"

#include <QPixmap>
#include <QVariant>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const char* const Keys[] = {"Picture",    "BackColor",   "AutoRedraw", "Direction", "ScrollKnobPicture",
                            "CenterLine", "Min",         "Max",        "Value",     "CenterLineColor",
                            "Caption",    "MenuEnabled", "Unknown"};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T> T number() {
        unsigned char raw[sizeof(T)] = {};
        for (auto& b : raw)
            b = byte();
        T v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
    QByteArray bytes() {
        QByteArray out;
        for (int n = byte() % 24; n > 0 && !empty(); --n)
            out.append(char(byte()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

QVariant value(Input& in) {
    switch (in.byte() % 14) {
    case 0:
        return in.number<std::int32_t>();
    case 1:
        return QVariant::fromValue(in.number<std::uint32_t>());
    case 2:
        return QVariant::fromValue(in.number<std::int16_t>());
    case 3:
        return QVariant::fromValue(in.number<qlonglong>());
    case 4:
        return QVariant::fromValue(in.number<qulonglong>());
    case 5:
        return in.number<double>();
    case 6:
        return QVariant::fromValue(in.number<float>());
    case 7:
        return bool(in.byte() & 1);
    case 8:
        return QString::fromLatin1(in.bytes());
    case 9:
        return in.bytes();
    case 10: {
        const int w = in.byte() % 40, h = in.byte() % 40;
        QPixmap p(w, h);
        p.fill(QColor::fromRgb(in.number<std::uint32_t>()));
        return QVariant::fromValue(p);
    }
    case 11:
        return QVariant::fromValue(in.number<std::uint8_t>());
    case 12:
        return QVariant::fromValue(char(in.byte()));
    default:
        return QVariant();
    }
}

bool same(const QVariant& a, const QVariant& b) {
    if (a.metaType() != b.metaType()) return false;
    if (a.metaType().id() == QMetaType::QPixmap)
        return a.value<QPixmap>().toImage() == b.value<QPixmap>().toImage();
    return a == b;
}

bool same(const PropertyBag& a, const PropertyBag& b) {
    if (a.keys() != b.keys()) return false;
    for (const QString& k : a.keys())
        if (!same(a.readProperty(k), b.readProperty(k))) return false;
    return true;
}

QWidget& host() {
    static QWidget* h = [] {
        fuzz::ensureApplication();
        return new QWidget;
    }();
    return *h;
}

std::unique_ptr<Scroller> create(const PropertyBag& bag, const QRect& place) {
    QWidget* made = tavrel::createControl(tavrel::ScrollerProgId, &host(), bag,
                                          [&](QWidget* w) { static_cast<Scroller*>(w)->setGeometry(place); });
    FUZZ_CHECK(made != nullptr);
    return std::unique_ptr<Scroller>(static_cast<Scroller*>(made));
}

// The number a lower bound stands for: it is held as a number or as a text holding one.
std::optional<double> numberOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QByteArray) return std::nullopt;
    bool ok = false;
    const double d =
        v.metaType().id() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

bool finite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const QRect place(0, 0, 1 + in.byte() % 300, 1 + in.byte() % 300);
    PropertyBag bag;
    while (!in.empty()) {
        const std::uint8_t k = in.byte();
        const QString key =
            k < std::size(Keys) ? QString::fromLatin1(Keys[k]) : QString::fromLatin1(in.bytes());
        bag.writeProperty(key, value(in));
    }

    const auto first = create(bag, place);
    FUZZ_CHECK(first->Direction() == Scroller::Horisontal || first->Direction() == Scroller::Vertical);
    FUZZ_CHECK(numberOf(first->Min()).has_value());
    (void)first->MinNumber();
    FUZZ_CHECK(finite(first->knobGeometry()));

    PropertyBag written;
    first->WriteProperties(written);
    const auto second = create(written, place);
    PropertyBag again;
    second->WriteProperties(again);
    FUZZ_CHECK(same(written, again));
    // A lower bound of zero is not stored whatever its type, so only its number is kept.
    FUZZ_CHECK(numberOf(second->Min()) == numberOf(first->Min()));
    FUZZ_CHECK(second->Value() == first->Value() && second->Max() == first->Max());
    FUZZ_CHECK(second->Direction() == first->Direction() && second->Caption() == first->Caption());
    FUZZ_CHECK(second->BackColor() == first->BackColor() &&
               second->CenterLineColor() == first->CenterLineColor());
    FUZZ_CHECK(second->geometry() == first->geometry());
    return 0;
}
