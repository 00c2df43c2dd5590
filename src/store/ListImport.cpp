/*
 * Moves the two lists from the settings into the store: each list the store does not keep yet is
 * read from its settings key and handed to ListStore::importLists, and only once that succeeds are
 * both keys removed and the settings synced.
 */
#include "ListImport.h"

#include "ListStore.h"
#include "settings/ListFormats.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

bool importLists(SettingsStore &settings, ListStore &store)
{
    const QString filesKey = SettingsKeys::Files.key();
    const QString foldersKey = SettingsKeys::FolderList.key();
    if (!store.keeps(ListStore::Which::Files) || !store.keeps(ListStore::Which::Folders)) {
        // The check handed to restoreFileList accepts every text.
        const auto asStored = [](const QString &) { return true; };
        const QStringList files = store.keeps(ListStore::Which::Files)
            ? QStringList()
            : ListFormats::restoreFileList(settings.get(filesKey), asStored);
        const QStringList folders = store.keeps(ListStore::Which::Folders)
            ? QStringList()
            : ListFormats::restoreFolderList(settings.get(foldersKey));
        if (!store.importLists(files, folders))
            return false;
    }
    if (settings.contains(filesKey) || settings.contains(foldersKey)) {
        settings.remove(filesKey);
        settings.remove(foldersKey);
        settings.sync();
    }
    return true;
}
