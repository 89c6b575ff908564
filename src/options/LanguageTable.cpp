#include "options/LanguageTable.h"

#include "counter/FrmKalvine.h"
#include "options/CommonDialog.h"
#include "options/FrmOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace LanguageTable {

namespace {

template <auto Member>
void title(FrmOptions &f, const QString &t)
{
    (f.*Member)->setTitle(t);
}

template <auto Member>
void text(FrmOptions &f, const QString &t)
{
    (f.*Member)->setText(t);
}

template <auto Member>
void texts(FrmOptions &f, const QString &t)
{
    for (auto *widget : f.*Member)
        widget->setText(t);
}

template <auto Member>
void stripTip(FrmOptions &f, const QString &t)
{
    (f.Kalvine->*Member)->setToolTip(t);
}

template <auto Member>
void stripText(FrmOptions &f, const QString &t)
{
    (f.Kalvine->*Member)->setText(t);
}

void filter(FrmOptions &f, const QString &t)
{
    f.CommonDialog1->Filter = t;
}

void windowTitle(FrmOptions &f, const QString &t)
{
    f.setWindowTitle(t);
}

} // namespace

// Runs of blanks are part of the texts: the menu lines them up with the key
// names, and the two wrapped labels break at them, one entry to a line.
const std::array<Row, 35> Rows = {{
    // 1: correction frame
    {"Frame1", Window::Options, Property::Caption, &title<&FrmOptions::Frame1>,
     "Коррекция",
     "Correction"},
    // 2: program launcher frame
    {"Frame2", Window::Options, Property::Caption, &title<&FrmOptions::Frame2>,
     "Запуск программ",
     "Start of the programs"},
    // 3: show money-spent counter
    {"ChkMoney", Window::Options, Property::Caption, &text<&FrmOptions::ChkMoney>,
     "Счетчик денежных затрат",
     "The counter of money expenses"},
    // 4: show balance counter
    {"ChkOstat", Window::Options, Property::Caption, &text<&FrmOptions::ChkOstat>,
     "Счетчик денежного остатка",
     "The rest on the account"},
    // 5: show clock
    {"ChkTsys", Window::Options, Property::Caption, &text<&FrmOptions::ChkTsys>,
     "Системное время",
     "System time"},
    // 6: Browse buttons
    {"CmdB1", Window::Options, Property::Caption, &texts<&FrmOptions::CmdB1>,
     "Обзор...",
     "Browse..."},
    // 7: Cancel button
    {"CmdCancel", Window::Options, Property::Caption, &text<&FrmOptions::CmdCancel>,
     "Отмена",
     "Cancel"},
    // 8: Run buttons
    {"CmdF1", Window::Options, Property::Caption, &texts<&FrmOptions::CmdF1>,
     "Выполнить",
     "Run"},
    // 9: file dialog filter
    {"CommonDialog1", Window::Options, Property::Filter, &filter,
     "Программы (*.exe;*.com;*.bat)|*.exe;*.com;*.bat",
     "Programs (*.exe;*.com;*.bat)|*.exe;*.com;*.bat"},
    // 10: dialog title
    {"", Window::Options, Property::Caption, &windowTitle,
     "Опции",
     "Options"},
    // 11: counters-shown frame
    {"FrmShow", Window::Options, Property::Caption, &title<&FrmOptions::FrmShow>,
     "Показать",
     "Show"},
    // 12: tariffs frame
    {"FramTar", Window::Options, Property::Caption, &title<&FrmOptions::FramTar>,
     "Тарифы",
     "Tariffs"},
    // 13: unit after the correction field
    {"Label1", Window::Options, Property::Caption, &text<&FrmOptions::Label1>,
     "секунд",
     "seconds"},
    // 14: heading over the tariff price fields
    {"Label10", Window::Options, Property::Caption, &text<&FrmOptions::Label10>,
     "Тариф с НДС",
     "        Tariff"},
    // 15: label of the balance fields
    {"Label13", Window::Options, Property::Caption, &text<&FrmOptions::Label13>,
     "Остаток на счете :",
     "      Account:"},
    // 16: heading over the program slots
    {"Label14", Window::Options, Property::Caption, &text<&FrmOptions::Label14>,
     "Запускаемая программа",
     "The started program"},
    // 17: heading over the automatic-start ticks
    {"Label15", Window::Options, Property::Caption, &text<&FrmOptions::Label15>,
     "Авто",
     "Auto"},
    // 18: correction formula
    {"Label2", Window::Options, Property::Caption, &text<&FrmOptions::Label2>,
     "Tсоединения  =  Tсчётчика +",
     "Tconnection  =  Tcounter   +"},
    // 19: hour unit over the range start
    {"Label3", Window::Options, Property::Caption, &text<&FrmOptions::Label3>,
     "ч",
     "h"},
    // 20: hour unit over the range end
    {"Label7", Window::Options, Property::Caption, &text<&FrmOptions::Label7>,
     "ч",
     "h"},
    // 21: double-click description
    {"LblMnu", Window::Options, Property::Caption, &text<&FrmOptions::LblMnu>,
     "Двойной щелчек мышью на полях счетчиков соответствует выбору элементов контекстного меню:              Счетчик T  -  < Опции >;                       Счетчик M  - < Отключиться >;            Счетчик A  -  < Помощь >;                   Счетчик S  -  < Выход>.",
     "DoubleClick by the mouse on fields of counters corresponds to a choice of elements of the contextual menu:                Counter T - < Options >;                         Counter M - < Disconnected >;              Counter A - < Help >;                             Counter S - < Exit >."},
    // 22: double-click enable box
    {"ChkMnu", Window::Options, Property::Caption, &text<&FrmOptions::ChkMnu>,
     "Разрешено",
     "Enabled"},
    // 23: hot-key enable box
    {"ChkKey", Window::Options, Property::Caption, &text<&FrmOptions::ChkKey>,
     "Разрешено",
     "Enabled"},
    // 24: alternative control frame
    {"Frame4", Window::Options, Property::Caption, &title<&FrmOptions::Frame4>,
     "Альтернативное управление",
     "Alternative management"},
    // 25: hot-key description
    {"LblKey", Window::Options, Property::Caption, &text<&FrmOptions::LblKey>,
     " Клавиши быстрого доступа:                    Ctrl + Shift + O  - < Опции >;                  Ctrl + Shift + D - < Отключиться >;       Ctrl + Shift + H  - < Помощь >.",
     "                      Shortcuts:                              Ctrl + Shift + O - < Options >;                  Ctrl + Shift + D - < Disconnected >;        Ctrl + Shift + H - < Help >."},
    // 26: money-spent counter
    {"LblMoney", Window::Strip, Property::ToolTip, &stripTip<&FrmKalvine::LblMoney>,
     "M-Счетчик денежных затрат /Disconnected",
     "M-The counter of money expenses /Disconnected"},
    // 27: balance counter
    {"LblOstat", Window::Strip, Property::ToolTip, &stripTip<&FrmKalvine::LblOstat>,
     "A-Счетчик денежного остатка /Help",
     "A-The rest on the account /Help"},
    // 28: time counter
    {"LblTime", Window::Strip, Property::ToolTip, &stripTip<&FrmKalvine::LblTime>,
     "T-Счетчик времени соединения /Options",
     "T-The counter of time of connection /Options"},
    // 29: clock counter
    {"LblTsys", Window::Strip, Property::ToolTip, &stripTip<&FrmKalvine::LblTsys>,
     "S-Системное время /Exit",
     "S-System time /Exit"},
    // 30: Exit menu entry
    {"mnuExit", Window::Strip, Property::Caption, &stripText<&FrmKalvine::mnuExit>,
     "&Выход            Esc",
     "&Exit                  Esc"},
    // 31: Help submenu
    {"mnuHelp", Window::Strip, Property::Caption, &stripText<&FrmKalvine::mnuHelp>,
     "&Помощь",
     "&Help"},
    // 32: Options menu entry
    {"mnuOptions", Window::Strip, Property::Caption, &stripText<&FrmKalvine::mnuOptions>,
     "&Опции            Enter",
     "&Options            Enter"},
    // 33: Disconnect menu entry
    {"mnuOtkl", Window::Strip, Property::Caption, &stripText<&FrmKalvine::mnuOtkl>,
     "О&тключиться",
     "&Disconnected"},
    // 34: Help contents entry
    {"mnuIndex", Window::Strip, Property::Caption, &stripText<&FrmKalvine::mnuIndex>,
     "&Справка",
     "&Help..."},
    // 35: About entry
    {"mnuAbout", Window::Strip, Property::Caption, &stripText<&FrmKalvine::mnuAbout>,
     "&О программе",
     "&About"},
}};

const std::array<Row, 2> MinuteLabels = {{
    {"Label8", Window::Options, Property::Caption, &text<&FrmOptions::Label8>, "м", "m"},
    {"Label9", Window::Options, Property::Caption, &text<&FrmOptions::Label9>, "м", "m"},
}};

} // namespace LanguageTable
