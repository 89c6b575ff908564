/*
 * Holds the program's interface texts in two tables of rows. Each row names a widget by object
 * name, the window it lives in (the options dialog or the strip), the property written (caption,
 * tool tip or file filter), an optional text the widget is created with, and its Russian and
 * English texts. apply walks both tables for one window and writes each row's text into every
 * child object of that name, or into the window title when the name is empty. createdText and text
 * look up a single row, searching Rows before MinuteLabels, so the first matching row wins.
 */
#include "options/LanguageTable.h"

#include "options/CommonDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace LanguageTable {

// Runs of blanks are part of the texts: the menu lines them up with the key
// names, and the two wrapped labels break at them, one entry to a line.
const std::array<Row, 38> Rows = {{
    // 1: correction frame
    {"Frame1", Window::Options, Property::Caption, nullptr,
     "Коррекция",
     "Correction"},
    // 2: program launcher frame
    {"Frame2", Window::Options, Property::Caption, nullptr,
     "Запуск программ",
     "Start of the programs"},
    // 3: show money-spent counter
    {"ChkMoney", Window::Options, Property::Caption, nullptr,
     "Счетчик денежных затрат",
     "The counter of money expenses"},
    // 4: show balance counter
    {"ChkOstat", Window::Options, Property::Caption, nullptr,
     "Счетчик денежного остатка",
     "The rest on the account"},
    // 5: show clock
    {"ChkTsys", Window::Options, Property::Caption, nullptr,
     "Системное время",
     "System time"},
    // 6: Browse buttons
    {"CmdB1", Window::Options, Property::Caption, nullptr,
     "Обзор...",
     "Browse..."},
    // 7: Cancel button
    {"CmdCancel", Window::Options, Property::Caption, nullptr,
     "Отмена",
     "Cancel"},
    // 8: Run buttons
    {"CmdF1", Window::Options, Property::Caption, nullptr,
     "Выполнить",
     "Run"},
    // 9: file dialog filter
    {"CommonDialog1", Window::Options, Property::Filter,
     "",
     "Программы (*.exe;*.com;*.bat)|*.exe;*.com;*.bat",
     "Programs (*.exe;*.com;*.bat)|*.exe;*.com;*.bat"},
    // 10: dialog title
    {"", Window::Options, Property::Caption, nullptr,
     "Опции",
     "Options"},
    // 11: counters-shown frame
    {"FrmShow", Window::Options, Property::Caption, nullptr,
     "Показать",
     "Show"},
    // 12: tariffs frame
    {"FramTar", Window::Options, Property::Caption, nullptr,
     "Тарифы",
     "Tariffs"},
    // 13: unit after the correction field
    {"Label1", Window::Options, Property::Caption, nullptr,
     "секунд",
     "seconds"},
    // 14: heading over the tariff price fields
    {"Label10", Window::Options, Property::Caption, nullptr,
     "Тариф с НДС",
     "        Tariff"},
    // 15: label of the balance fields
    {"Label13", Window::Options, Property::Caption, nullptr,
     "Остаток на счете :",
     "      Account:"},
    // 16: heading over the program slots
    {"Label14", Window::Options, Property::Caption, nullptr,
     "Запускаемая программа",
     "The started program"},
    // 17: heading over the automatic-start ticks
    {"Label15", Window::Options, Property::Caption, nullptr,
     "Авто",
     "Auto"},
    // 18: correction formula
    {"Label2", Window::Options, Property::Caption, nullptr,
     "Tсоединения  =  Tсчётчика +",
     "Tconnection  =  Tcounter   +"},
    // 19: hour unit over the range start
    {"Label3", Window::Options, Property::Caption, nullptr,
     "ч",
     "h"},
    // 20: hour unit over the range end
    {"Label7", Window::Options, Property::Caption, nullptr,
     "ч",
     "h"},
    // 21: double-click description
    {"LblMnu", Window::Options, Property::Caption,
     "Двойной щелчек мышью на полях счетчиков соответствует выбору элементов контекстного меню:              Счетчик T  -  < Опции >;                       Счетчик M  - < Отключиться >;            Счетчик A  -  < Помощь >;                   Счетчик S  -  < Выход >.",
     "Двойной щелчек мышью на полях счетчиков соответствует выбору элементов контекстного меню:              Счетчик T  -  < Опции >;                       Счетчик M  - < Отключиться >;            Счетчик A  -  < Помощь >;                   Счетчик S  -  < Выход>.",
     "DoubleClick by the mouse on fields of counters corresponds to a choice of elements of the contextual menu:                Counter T - < Options >;                         Counter M - < Disconnected >;              Counter A - < Help >;                             Counter S - < Exit >."},
    // 22: double-click enable box
    {"ChkMnu", Window::Options, Property::Caption, nullptr,
     "Разрешено",
     "Enabled"},
    // 23: hot-key enable box
    {"ChkKey", Window::Options, Property::Caption, nullptr,
     "Разрешено",
     "Enabled"},
    // 24: alternative control frame
    {"Frame4", Window::Options, Property::Caption, nullptr,
     "Альтернативное управление",
     "Alternative management"},
    // 25: hot-key description
    {"LblKey", Window::Options, Property::Caption, nullptr,
     " Клавиши быстрого доступа:                    Ctrl + Shift + O  - < Опции >;                  Ctrl + Shift + D - < Отключиться >;       Ctrl + Shift + H  - < Помощь >.",
     "                      Shortcuts:                              Ctrl + Shift + O - < Options >;                  Ctrl + Shift + D - < Disconnected >;        Ctrl + Shift + H - < Help >."},
    // 26: money-spent counter
    {"LblMoney", Window::Strip, Property::ToolTip,
     "Счетчик денежных затрат",
     "M-Счетчик денежных затрат /Disconnected",
     "M-The counter of money expenses /Disconnected"},
    // 27: balance counter
    {"LblOstat", Window::Strip, Property::ToolTip,
     "Счетчик денежного остатка",
     "A-Счетчик денежного остатка /Help",
     "A-The rest on the account /Help"},
    // 28: time counter
    {"LblTime", Window::Strip, Property::ToolTip,
     "",
     "T-Счетчик времени соединения /Options",
     "T-The counter of time of connection /Options"},
    // 29: clock counter
    {"LblTsys", Window::Strip, Property::ToolTip,
     "Системное время",
     "S-Системное время /Exit",
     "S-System time /Exit"},
    // 30: Exit menu entry
    {"mnuExit", Window::Strip, Property::Caption,
     "&Выход         Esc",
     "&Выход            Esc",
     "&Exit                  Esc"},
    // 31: Help submenu
    {"mnuHelp", Window::Strip, Property::Caption, nullptr,
     "&Помощь",
     "&Help"},
    // 32: Options menu entry
    {"mnuOptions", Window::Strip, Property::Caption,
     "&Опции",
     "&Опции            Enter",
     "&Options            Enter"},
    // 33: Disconnect menu entry
    {"mnuOtkl", Window::Strip, Property::Caption, nullptr,
     "О&тключиться",
     "&Disconnected"},
    // 34: Help contents entry
    {"mnuIndex", Window::Strip, Property::Caption,
     "Справка",
     "&Справка",
     "&Help..."},
    // 35: About entry
    {"mnuAbout", Window::Strip, Property::Caption,
     "О программе",
     "&О программе",
     "&About"},
    // 36: Statistics entry
    {"mnuStat", Window::Strip, Property::Caption,
     "Статистика",
     "&Статистика",
     "&Statistics"},
    // 37: the statistics window on its mobile page
    {"mnuMobile", Window::Strip, Property::Caption,
     "Мобильный тариф...",
     "&Мобильный тариф...",
     "&Mobile plan..."},
    // 38: asks the operator for the balance by USSD
    {"mnuUssd", Window::Strip, Property::Caption,
     "Запросить баланс у оператора",
     "&Запросить баланс у оператора",
     "&Ask the operator for the balance"},
}};

// Kept apart from Rows, yet every lookup and every apply searches it too, always after Rows. Both
// minute labels get the same text.
const std::array<Row, 2> MinuteLabels = {{
    {"Label8", Window::Options, Property::Caption, nullptr, "м", "m"},
    {"Label9", Window::Options, Property::Caption, nullptr, "м", "m"},
}};

namespace {

// A linear search that returns the first row whose widget name and property both match, or
// nullptr. A row is found only under its own property, so asking for a tool tip of Frame1 finds
// nothing.
template <class Table>
const Row *find(const Table &table, const char *widget, Property property)
{
    for (const Row &row : table) {
        if (qstrcmp(row.widget, widget) == 0 && row.property == property)
            return &row;
    }
    return nullptr;
}

// Picks the setter first by property and then, for captions, by the target's type. A tool tip goes
// only to widgets, and a filter goes only to a CommonDialog's Filter field. A caption goes to a
// group box's title, a button's text (check boxes and radio buttons included, since
// QAbstractButton covers them), a label or an action. A target of any other type is left as it is.
void write(QObject *target, Property property, const QString &text)
{
    if (property == Property::ToolTip) {
        if (auto *widget = qobject_cast<QWidget *>(target))
            widget->setToolTip(text);
    } else if (property == Property::Filter) {
        if (auto *dialog = qobject_cast<CommonDialog *>(target))
            dialog->Filter = text;
    } else if (auto *box = qobject_cast<QGroupBox *>(target)) {
        box->setTitle(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        button->setText(text);
    } else if (auto *label = qobject_cast<QLabel *>(target)) {
        label->setText(text);
    } else if (auto *action = qobject_cast<QAction *>(target)) {
        // Actions are QObjects but not widgets; applyTable searches for QObject children so that
        // actions among them are reached as well.
        action->setText(text);
    }
}

// Writes every row of one table that belongs to `which` into `window`. Rows for the other window
// are skipped, so the dialog and the strip are each written from the same tables.
template <class Table>
void applyTable(const Table &table, QWidget *window, Window which, bool russian)
{
    for (const Row &row : table) {
        if (row.window != which)
            continue;
        const QString text = row.text.text(russian);
        // An empty widget name stands for the window itself: row 10 sets the title to "Опции" when
        // russian is true and to "Options" otherwise. The continue keeps that row's text from
        // being written anywhere else.
        if (*row.widget == '\0') {
            window->setWindowTitle(text);
            continue;
        }
        // The program slots' buttons share their names: each gets the text.
        for (QObject *target : window->findChildren<QObject *>(QLatin1String(row.widget)))
            write(target, row.property, text);
    }
}

} // namespace

// The text a widget shows as it is created: the row's created text when it has one, otherwise its
// Russian text. For the mnuOptions caption that is "&Опции", without the key name that the Russian
// text carries. Frame1, whose created text is nullptr, gets "Коррекция". A widget and property
// with no row give an empty QString.
QString createdText(const char *widget, Property property)
{
    const Row *row = find(Rows, widget, property);
    if (!row)
        row = find(MinuteLabels, widget, property);
    if (!row)
        return QString();
    // The table's literals are decoded as UTF-8, so the Cyrillic texts arrive intact.
    return QString::fromUtf8(row->created ? row->created : row->text.ru);
}

// Uses the same lookup as createdText but returns the row's text in the chosen language. For
// example, text("Label8", false, Property::Caption) finds nothing in Rows, falls back to
// MinuteLabels and gives "m". A missing row gives an empty QString.
QString text(const char *widget, bool russian, Property property)
{
    const Row *row = find(Rows, widget, property);
    if (!row)
        row = find(MinuteLabels, widget, property);
    return row ? row->text.text(russian) : QString();
}

// Writes Rows and then MinuteLabels. A call for Window::Options touches rows 1 to 25 and the two
// minute labels; a call for Window::Strip touches the tool tips and menu entries of rows 26 to 38.
void apply(QWidget *window, Window which, bool russian)
{
    applyTable(Rows, window, which, russian);
    applyTable(MinuteLabels, window, which, russian);
}

} // namespace LanguageTable
