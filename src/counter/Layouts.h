#pragma once

#include <array>
#include <optional>

class QLabel;
class QWidget;

// The eight layouts of the strip: the time counter always at the left, the
// chosen counters packed after it in the order money, balance, clock, the
// others parked at or beyond the right edge of the narrowed strip, where it
// cuts them off. No counter is ever hidden by a visibility flag.
namespace Layouts {

enum class Layout { ShowAll, ShowMO, ShowMTs, ShowM, ShowOTs, ShowO, ShowTs, ShowNo };

struct Row
{
    Layout layout;
    const char *name;
    // The show boxes that select it, which are also the counters it shows:
    // money spent, balance, clock (1 shown, 0 not).
    int money;
    int ostat;
    int tsys;
    // In twips: the strip's width and the left edges of LblMoney, LblOstat
    // and LblTsys inside it.
    int width;
    int moneyLeft;
    int ostatLeft;
    int tsysLeft;
};

extern const std::array<Row, 8> kRows;

const Row &row(Layout layout);

// The layout whose show boxes match exactly (each 1 or 0); nothing for any
// other box value, such as a greyed box's 2.
std::optional<Layout> select(int money, int ostat, int tsys);

// Sets the strip's width, then the left edges of the three optional counters,
// and nothing else: the strip's height and place and the time counter stay.
void apply(Layout layout, QWidget *strip, QLabel *money, QLabel *ostat, QLabel *tsys);

} // namespace Layouts
