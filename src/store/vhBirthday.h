#pragma once
// Birthday reminders over the contacts of the open safe.
#include <string>

namespace Strata {
class CDate;
}

// Where a reminder goes: the program shows it as a desktop notification; the default
// writes it to stderr, tests record it.
using vhBirthdayNoticeFn = void (*)(const std::string& sTitle, const std::string& sText);
extern vhBirthdayNoticeFn g_f_ShowBirthdayNotice;
void g_f_ResetShowBirthdayNotice();

// Whether the reminders are due when a safe has been opened: the option "BirthdayRemind"
// of options.ini, a missing option (or no globals) counting as off. The options dialog
// offers the box set until the user saves it; that default is the dialog's, not this one.
bool g_f_BirthdayRemindOn();

// The reminder text for the day oToday: one line "DD Month: header (age)" per date, in
// date order, at most ten. Without bForce only birthdays from today to three days ahead
// that were not shown today already are taken, and each taken contact is marked as shown
// today (its field birthday-showdate, written back to its row). With bForce every contact
// with a birthday is taken, a date already passed this year under next year's. Empty when
// nothing was found. Contacts in the trash are passed over.
std::string CollectBirthdayReminders(bool bForce, const Strata::CDate& oToday);
// Collects for today and hands a non-empty text to g_f_ShowBirthdayNotice, titled with
// "lbl-Birthday"; whether it did.
bool ShowBirthdayReminders(bool bForce);
bool ShowBirthdayReminders(bool bForce, const Strata::CDate& oToday);
