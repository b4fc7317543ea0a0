/*
 * Checks how the Scroller saves to and restores from a PropertyBag. WriteProperties writes only
 * the properties that differ from their defaults, in a fixed order. InitProperties resets to the
 * defaults without raising Scroll. ReadProperties takes stored values without the run-time checks,
 * keeps the default for any value it cannot use, and ends with a Scroll. The file also covers
 * creating the control by its registered name and the PropertyBag's own ordering and default
 * rules.
 */
#include "fixture.h"

#include "fader/propertybag.h"
#include "fader/registry.h"

#include <QPixmap>

namespace {

// The key order WriteProperties produces when every property differs from its default.
const QStringList kAllKeys = {"Picture",    "BackColor",  "AutoRedraw", "Direction", "ScrollKnobPicture",
                              "CenterLine", "Min",        "Max",        "Value",     "CenterLineColor",
                              "Caption",    "MenuEnabled"};

// A solid pixmap of the given size, used as a picture whose size can be compared after a round
// trip.
QPixmap filled(int w, int h, Qt::GlobalColor c) {
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

} // namespace

TEST_F(ScrollerTest, DefaultsAreNotWritten) {
    Scroller s(&host);
    PropertyBag bag;
    s.WriteProperties(bag);
    // A freshly built control writes nothing, so every property starts at its default.
    EXPECT_TRUE(bag.isEmpty()) << bag.keys().join(',').toStdString();

    // InitProperties brings back the defaults without raising anything.
    s.letMax(300);
    s.letValue(200);
    s.letCaption("x");
    std::vector<int> seen;
    QObject::connect(&s, &Scroller::Scroll, [&](int16_t v) { seen.push_back(v); });
    // Resets after changes to Max, Value and Caption, raising no Scroll and leaving nothing to
    // write.
    s.InitProperties();
    EXPECT_TRUE(seen.empty());
    s.WriteProperties(bag);
    EXPECT_TRUE(bag.isEmpty()) << bag.keys().join(',').toStdString();
}

TEST_F(ScrollerTest, PropertiesRoundTripInTheirOrder) {
    Scroller a(&host);
    a.letPicture(filled(4, 4, Qt::blue));
    a.letBackColor(0x00112233);
    a.letAutoRedraw(false);
    a.letDirection(Scroller::Vertical);
    a.letScrollKnobPicture(filled(17, 9, Qt::green));
    a.letCenterLine(false);
    a.letMax(255);
    // A Min given as text is kept as text.
    a.letMin(QStringLiteral("1"));
    a.letValue(200);
    a.letCenterLineColor(0x0000ff);
    a.letCaption(QStringLiteral("Master A"));
    a.letMenuEnabled(false);

    PropertyBag bag;
    a.WriteProperties(bag);
    EXPECT_EQ(bag.keys(), kAllKeys);
    // The text Min is saved as a string, not turned into a number.
    EXPECT_EQ(bag.readProperty("Min").metaType().id(), QMetaType::QString);

    Scroller b(&host);
    std::vector<int> seen;
    QObject::connect(&b, &Scroller::Scroll, [&](int16_t v) { seen.push_back(v); });
    // Reading ends with a Scroll carrying the restored Value of 200.
    b.ReadProperties(bag);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 200);

    EXPECT_EQ(b.Picture().size(), QSize(4, 4));
    EXPECT_EQ(b.BackColor(), 0x00112233u);
    EXPECT_FALSE(b.AutoRedraw());
    EXPECT_EQ(b.Direction(), Scroller::Vertical);
    EXPECT_EQ(b.ScrollKnobPicture().size(), QSize(17, 9));
    EXPECT_FALSE(b.CenterLine());
    EXPECT_EQ(b.Min(), QVariant(QStringLiteral("1")));
    EXPECT_EQ(b.Max(), 255);
    EXPECT_EQ(b.Value(), 200);
    EXPECT_EQ(b.CenterLineColor(), 0x0000ffu);
    EXPECT_EQ(b.Caption(), QStringLiteral("Master A"));
    EXPECT_FALSE(b.MenuEnabled());
    EXPECT_EQ(b.width(), 17); // fitted to the custom knob across a vertical track

    // The text Min still acts as 1.
    EXPECT_THROW(b.letValue(0), ScrollerError);
    b.letValue(1);
    // MinNumber gives the numeric value of Min, including when Min is text.
    EXPECT_EQ(b.MinNumber(), 1);

    PropertyBag again;
    b.WriteProperties(again);
    EXPECT_EQ(again.keys(), kAllKeys);
    // Writing again gives the same keys and the same text Min.
    EXPECT_EQ(again.readProperty("Min"), QVariant(QStringLiteral("1")));
}

TEST_F(ScrollerTest, ReadingTakesValuesWithoutChecksAndEndsWithScroll) {
    PropertyBag bag;
    // Direction 1 is vertical; a Min above Max, and a Value above both, are taken as they are.
    bag.writeProperty("Direction", 1);
    bag.writeProperty("Min", 10);
    bag.writeProperty("Max", 5);
    bag.writeProperty("Value", 300);
    Scroller s(&host);
    std::vector<int> seen;
    QObject::connect(&s, &Scroller::Scroll, [&](int16_t v) { seen.push_back(v); });
    EXPECT_NO_THROW(s.ReadProperties(bag));
    EXPECT_EQ(seen, std::vector<int>{300});
    EXPECT_EQ(s.Value(), 300);
    EXPECT_EQ(s.Max(), 5);
    EXPECT_EQ(s.Direction(), Scroller::Vertical);
    // The vertical direction also brings in the vertical default knob.
    EXPECT_EQ(s.ScrollKnobPicture().size(), QSize(21, 11));
}

// A fractional Min just above Max: the knob position would overflow, so the knob
// stays where it was placed, as for a zero span.
TEST_F(ScrollerTest, ABoundTooCloseToMaxLeavesTheKnobInPlace) {
    PropertyBag bag;
    bag.writeProperty("Min", 4.4e-39);
    bag.writeProperty("Max", 0);
    bag.writeProperty("Value", 1);
    Scroller s(&host);
    // A width of 38 minus the 11-pixel knob gives a travel of 27.
    s.setGeometry(0, 0, 38, 21);
    const QRectF before = s.knobGeometry();
    s.ReadProperties(bag);
    EXPECT_EQ(s.knobGeometry(), before);
    EXPECT_EQ(s.Value(), 1);
}

TEST_F(ScrollerTest, MalformedStoredValuesKeepTheirDefaults) {
    PropertyBag bag;
    bag.writeProperty("Min", QStringLiteral("abc"));
    bag.writeProperty("Max", 40000);
    bag.writeProperty("Value", QStringLiteral("many"));
    bag.writeProperty("CenterLineColor", QStringLiteral("red"));
    bag.writeProperty("BackColor", static_cast<int>(0x80000012)); // signed form of a system colour
    Scroller s(&host);
    s.ReadProperties(bag);
    // Min "abc", Max 40000, Value "many" and a colour given by name each keep their defaults. The
    // signed BackColor is kept as the same bit pattern, read as unsigned.
    EXPECT_EQ(s.Min(), QVariant(0));
    EXPECT_EQ(s.Max(), 32766);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(s.CenterLineColor(), Scroller::MidGrey);
    EXPECT_EQ(s.BackColor(), 0x80000012u);
}

TEST_F(ScrollerTest, CreatedByNameFromADescription) {
    PropertyBag bag;
    bag.writeProperty("Direction", 1);
    bag.writeProperty("Max", 255);
    bag.writeProperty("Value", 255);
    std::vector<int> seen;
    // The callback runs on the new control before its properties are read, so it sees the Scroll
    // that reading ends with.
    QWidget* w = tavrel::createControl("Tavrel.Scroller", &host, bag, [&](QWidget* c) {
        QObject::connect(qobject_cast<Scroller*>(c), &Scroller::Scroll,
                         [&](int16_t v) { seen.push_back(v); });
    });
    auto* s = qobject_cast<Scroller*>(w);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->parentWidget(), &host);
    EXPECT_EQ(s->Value(), 255);
    EXPECT_EQ(seen, std::vector<int>{255});

    // A name that is not registered gives no control.
    EXPECT_EQ(tavrel::createControl("Tavrel.Slider", &host, bag), nullptr);

    // The registered control has one property page, About; a page name that is not known gives
    // null.
    EXPECT_EQ(tavrel::propertyPages("Tavrel.Scroller"), QStringList{"About"});
    std::unique_ptr<QWidget> about(tavrel::createPropertyPage("About"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(tavrel::createPropertyPage("General"), nullptr);
}

TEST(PropertyBag, KeepsOrderAndOmitsDefaults) {
    PropertyBag bag;
    bag.writeProperty("B", 1);
    bag.writeProperty("A", 2);
    bag.writeProperty("B", 3); // keeps its place
    EXPECT_EQ(bag.keys(), (QStringList{"B", "A"}));
    EXPECT_EQ(bag.readProperty("B"), QVariant(3));
    // A missing key gives the default passed in.
    EXPECT_EQ(bag.readProperty("C", 7), QVariant(7));

    bag.writeProperty("A", 0, 0); // back to its default: dropped
    EXPECT_EQ(bag.keys(), QStringList{"B"});
    bag.writeProperty("T", QStringLiteral("0"), 0); // a text is not the integer default
    EXPECT_TRUE(bag.contains("T"));
}
