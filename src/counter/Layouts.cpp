#include "counter/Layouts.h"

#include "platform/Twips.h"

#include <QLabel>

namespace Layouts {

// Each counter is 1245 twips wide. The full strip is 15 twips wider than its
// four counters.
const std::array<Row, 8> kRows = {{
    {Layout::ShowAll, "ShowAll", 1, 1, 1, 4995, 1245, 2490, 3735},
    {Layout::ShowMO, "ShowMO", 1, 1, 0, 3735, 1245, 2490, 3735},
    {Layout::ShowMTs, "ShowMTs", 1, 0, 1, 3735, 1245, 3735, 2490},
    {Layout::ShowM, "ShowM", 1, 0, 0, 2490, 1245, 2490, 3735},
    {Layout::ShowOTs, "ShowOTs", 0, 1, 1, 3735, 3735, 1245, 2490},
    {Layout::ShowO, "ShowO", 0, 1, 0, 2490, 2490, 1245, 3735},
    {Layout::ShowTs, "ShowTs", 0, 0, 1, 2490, 2490, 3735, 1245},
    {Layout::ShowNo, "ShowNo", 0, 0, 0, 1245, 1245, 2490, 3735},
}};

const Row &row(Layout layout)
{
    for (const Row &r : kRows)
        if (r.layout == layout)
            return r;
    Q_UNREACHABLE();
}

std::optional<Layout> select(int money, int ostat, int tsys)
{
    for (const Row &r : kRows)
        if (r.money == money && r.ostat == ostat && r.tsys == tsys)
            return r.layout;
    return std::nullopt;
}

void apply(Layout layout, QWidget *strip, QLabel *money, QLabel *ostat, QLabel *tsys)
{
    const Row &r = row(layout);
    const int width = Twips::toPixels(r.width);
    // A strip of fixed size takes its new width as its fixed width.
    if (strip->minimumWidth() == strip->maximumWidth())
        strip->setFixedWidth(width);
    else
        strip->resize(width, strip->height());
    money->move(Twips::toPixels(r.moneyLeft), money->y());
    ostat->move(Twips::toPixels(r.ostatLeft), ostat->y());
    tsys->move(Twips::toPixels(r.tsysLeft), tsys->y());
}

} // namespace Layouts
