#pragma once

#include <QString>
#include <QStringList>

#include <utility>

/// A list of page names kept in a file as a serialised string list: a 32-bit
/// count, then each string as a 32-bit byte length and its UTF-16
/// characters, all big-endian. The help window keeps its history and its
/// bookmarks this way.
class PageListFile {
public:
    enum class State {
        Missing, ///< there is no such file: an empty list
        Read,    ///< the file held a list
        Foreign  ///< the file is unreadable or holds something else: an empty list, and not ours to replace
    };

    explicit PageListFile(QString path) : path_(std::move(path)) {}

    /// Reads the list into `pages`, which stays empty unless the result is State::Read.
    State read(QStringList& pages) const;

    /// Replaces the file with `pages` in one step; false when it could not be written.
    bool write(const QStringList& pages) const;

    const QString& path() const { return path_; }

private:
    QString path_;
};

/// The bookmarks to store: `stored` followed by each page of `added` it does not hold yet.
QStringList mergedBookmarks(const QStringList& stored, const QStringList& added);

/// The history to store: `stored` with `visited` appended in order, a page
/// seen again moved to the end, keeping the newest `limit` pages.
QStringList mergedHistory(const QStringList& stored, const QStringList& visited, int limit);
