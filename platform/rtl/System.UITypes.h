#pragma once
// Value types shared by the user-interface layers: colours, key codes, shift states, mouse
// buttons, close actions and modal results.

#include <QMetaType>
#include <QObject>
#include <cstdint>
#include <initializer_list>

using Word = std::uint16_t;

// A colour as 32-bit ARGB ($AARRGGBB). A type of its own rather than a bare integer, so the
// meta-type system (and through it the script engine) can tell a colour property apart.
struct TAlphaColor {
    std::uint32_t Value = 0;

    constexpr TAlphaColor() = default;
    constexpr explicit TAlphaColor(std::uint32_t argb) : Value(argb) {}

    constexpr std::uint8_t A() const { return std::uint8_t(Value >> 24); }
    constexpr std::uint8_t R() const { return std::uint8_t(Value >> 16); }
    constexpr std::uint8_t G() const { return std::uint8_t(Value >> 8); }
    constexpr std::uint8_t B() const { return std::uint8_t(Value); }

    constexpr bool operator==(const TAlphaColor &) const = default;
};

namespace TAlphaColors {
constexpr TAlphaColor Null{0x00000000};
constexpr TAlphaColor Alpha{0xFF000000};
constexpr TAlphaColor Black{0xFF000000};
constexpr TAlphaColor White{0xFFFFFFFF};
constexpr TAlphaColor Red{0xFFFF0000};
constexpr TAlphaColor Green{0xFF008000};
constexpr TAlphaColor Lime{0xFF00FF00};
constexpr TAlphaColor Blue{0xFF0000FF};
constexpr TAlphaColor Yellow{0xFFFFFF00};
constexpr TAlphaColor Gray{0xFF808080};
constexpr TAlphaColor Silver{0xFFC0C0C0};
constexpr TAlphaColor Lightgray{0xFFD3D3D3};
constexpr TAlphaColor Whitesmoke{0xFFF5F5F5};
constexpr TAlphaColor Navy{0xFF000080};
constexpr TAlphaColor Orange{0xFFFFA500};
constexpr TAlphaColor Dodgerblue{0xFF1E90FF};
constexpr TAlphaColor Steelblue{0xFF4682B4};
}

// Virtual-key numbers, as the classic desktop platforms number them.
constexpr Word vkBack = 8;
constexpr Word vkTab = 9;
constexpr Word vkReturn = 13;
constexpr Word vkShift = 16;
constexpr Word vkControl = 17;
constexpr Word vkMenu = 18;
constexpr Word vkPause = 19;
constexpr Word vkCapital = 20;
constexpr Word vkEscape = 27;
constexpr Word vkSpace = 32;
constexpr Word vkPrior = 33;
constexpr Word vkNext = 34;
constexpr Word vkEnd = 35;
constexpr Word vkHome = 36;
constexpr Word vkLeft = 37;
constexpr Word vkUp = 38;
constexpr Word vkRight = 39;
constexpr Word vkDown = 40;
constexpr Word vkInsert = 45;
constexpr Word vkDelete = 46;
constexpr Word vk0 = 48; // vk0..vk9 are 48..57
constexpr Word vkA = 65; // vkA..vkZ are 65..90
constexpr Word vkF1 = 112; // vkF1..vkF24 are 112..135
constexpr Word vkHardwareBack = 137;

// The elements of a shift state, in their script-visible order (ssShift = 0 ...).
enum class TShiftStateItem : std::uint8_t {
    ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand, ssHorizontal
};

// A set of TShiftStateItem; bit n stands for the element of ordinal n. Scripts see it as a
// record with one Boolean field per element and the whole set as the integer Bits.
struct TShiftState {
    Q_GADGET
    Q_PROPERTY(int Bits READ GetBits WRITE SetBits)
    Q_PROPERTY(bool ssShift READ GetShift WRITE SetShift)
    Q_PROPERTY(bool ssAlt READ GetAlt WRITE SetAlt)
    Q_PROPERTY(bool ssCtrl READ GetCtrl WRITE SetCtrl)
    Q_PROPERTY(bool ssLeft READ GetLeft WRITE SetLeft)
    Q_PROPERTY(bool ssRight READ GetRight WRITE SetRight)
    Q_PROPERTY(bool ssMiddle READ GetMiddle WRITE SetMiddle)
    Q_PROPERTY(bool ssDouble READ GetDouble WRITE SetDouble)
    Q_PROPERTY(bool ssTouch READ GetTouch WRITE SetTouch)
    Q_PROPERTY(bool ssPen READ GetPen WRITE SetPen)
    Q_PROPERTY(bool ssCommand READ GetCommand WRITE SetCommand)
    Q_PROPERTY(bool ssHorizontal READ GetHorizontal WRITE SetHorizontal)

public:
    std::uint16_t Bits = 0;

    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateItem> items)
    {
        for (TShiftStateItem i : items)
            Bits |= std::uint16_t(1u << unsigned(i));
    }
    constexpr bool Contains(TShiftStateItem item) const { return Bits & (1u << unsigned(item)); }
    constexpr void Include(TShiftStateItem item) { Bits |= std::uint16_t(1u << unsigned(item)); }
    constexpr void Exclude(TShiftStateItem item) { Bits &= std::uint16_t(~(1u << unsigned(item))); }
    constexpr bool Empty() const { return Bits == 0; }
    constexpr bool operator==(const TShiftState &) const = default;

    // Element by ordinal, for scripts; ordinals outside the set are never members.
    Q_INVOKABLE bool Has(int ordinal) const { return ordinal >= 0 && ordinal < 16 && (Bits & (1u << unsigned(ordinal))); }
    int GetBits() const { return Bits; }
    void SetBits(int bits) { Bits = std::uint16_t(bits & 0x7FF); }
    bool GetShift() const { return Contains(TShiftStateItem::ssShift); }
    void SetShift(bool on) { Put(TShiftStateItem::ssShift, on); }
    bool GetAlt() const { return Contains(TShiftStateItem::ssAlt); }
    void SetAlt(bool on) { Put(TShiftStateItem::ssAlt, on); }
    bool GetCtrl() const { return Contains(TShiftStateItem::ssCtrl); }
    void SetCtrl(bool on) { Put(TShiftStateItem::ssCtrl, on); }
    bool GetLeft() const { return Contains(TShiftStateItem::ssLeft); }
    void SetLeft(bool on) { Put(TShiftStateItem::ssLeft, on); }
    bool GetRight() const { return Contains(TShiftStateItem::ssRight); }
    void SetRight(bool on) { Put(TShiftStateItem::ssRight, on); }
    bool GetMiddle() const { return Contains(TShiftStateItem::ssMiddle); }
    void SetMiddle(bool on) { Put(TShiftStateItem::ssMiddle, on); }
    bool GetDouble() const { return Contains(TShiftStateItem::ssDouble); }
    void SetDouble(bool on) { Put(TShiftStateItem::ssDouble, on); }
    bool GetTouch() const { return Contains(TShiftStateItem::ssTouch); }
    void SetTouch(bool on) { Put(TShiftStateItem::ssTouch, on); }
    bool GetPen() const { return Contains(TShiftStateItem::ssPen); }
    void SetPen(bool on) { Put(TShiftStateItem::ssPen, on); }
    bool GetCommand() const { return Contains(TShiftStateItem::ssCommand); }
    void SetCommand(bool on) { Put(TShiftStateItem::ssCommand, on); }
    bool GetHorizontal() const { return Contains(TShiftStateItem::ssHorizontal); }
    void SetHorizontal(bool on) { Put(TShiftStateItem::ssHorizontal, on); }

private:
    constexpr void Put(TShiftStateItem item, bool on) { on ? Include(item) : Exclude(item); }
};

namespace UITypes {
Q_NAMESPACE
// Scripts pass a button by its ordinal (mbLeft, mbRight, mbMiddle).
enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
Q_ENUM_NS(TMouseButton)
} // namespace UITypes
using UITypes::TMouseButton;

enum class TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;

// Cursor identities; negative numbers are the built-in cursors.
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

Q_DECLARE_METATYPE(TAlphaColor)
Q_DECLARE_METATYPE(TShiftState)

// Registers the types above with Qt's meta-type system, with the integer conversions of a
// colour (idempotent).
void RegisterUITypes();
