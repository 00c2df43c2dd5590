#pragma once

class ListStore;
class SettingsStore;

// Moves the lists out of the settings file of an earlier version, once.
// Each list the database does not keep yet is read from its key ("Files",
// "ListView3") in its stored text form, and both go into the database in one
// transaction, entries as stored (whether their files still exist is for the
// restore to find). Only once that committed are the two keys removed from
// the settings and the settings written. Keys left over from an import whose
// removal could not be written go at the next start.
// False when the import could not be written: the keys then stay, and the
// store holds the lists in memory until a later write takes them.
bool importLists(SettingsStore &settings, ListStore &store);
