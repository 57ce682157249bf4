#pragma once
// A file or folder strictly inside the data folder. Only DataPaths makes one from a root, and only
// from identifiers and names it has checked, so code holding a DataPath can read, write and delete
// there without checking again: no value of this type points outside the data folder.
//
// A path of a read-only DataPaths (the MCP server's) never writes, makes or deletes anything: those
// calls fail as a read-only disk would (DataFileError writeFailed; removeRecursively answers false).
//
// A plain value; safe to copy and to use from any thread.
#include <QString>

namespace orv {

class DataPath {
public:
    // The absolute, cleaned path.
    const QString& path() const { return m_path; }
    // The data folder this path lies in.
    const QString& root() const { return m_root; }
    // The last component.
    QString fileName() const;

    // The entry `name` of this folder. `name` must be one plain component: not empty, not "." or "..",
    // without "/" or NUL; anything else throws DataPathError (kind invalidComponent). Fit for fixed
    // names and for names read back from a listing of this folder.
    DataPath child(const QString& name) const;
    // This path with `suffix` appended to its last component ("analytics.sqlite" + "-wal"): a file
    // beside this one. `suffix` must be non-empty, without "/" or NUL, else DataPathError.
    DataPath withSuffix(const QString& suffix) const;

    // Whether this path may change the disk (false for the paths of a read-only DataPaths).
    bool isWritable() const { return !m_readOnly; }

    // Whether the file or folder exists (a dangling symbolic link does not).
    bool exists() const;
    // The path inside the data folder, e.g. "metrics/123.json", for log lines and error details.
    QString relativePath() const;

    // Replaces this file's whole content, atomically and with mode 0600 (qsw::AtomicFile), making
    // missing folders on the way with mode 0700. Never writes through a link: when this path is a
    // link, or a folder on the way resolves outside the data folder, nothing is written and a line is
    // logged. Throws DataFileError (linkRefused, or writeFailed with the old file unchanged).
    void write(const QByteArray& bytes) const;
    // What write() checks first, for a writer that reads or moves the old file before writing: makes
    // the folders on the way (as makeFolder) and refuses, logged, a link at this path. Throws
    // DataFileError (linkRefused, or writeFailed when a folder cannot be made).
    void checkWritable() const;
    // Makes this folder and missing ones on the way (mode 0700), refusing, with a log line, a folder
    // on the way that resolves outside the data folder. Throws DataFileError.
    void makeFolder() const;

    // Deletes this file, or this folder with everything in it. A symbolic link is removed itself and
    // what it points to is left alone, so a delete never reaches outside the data folder. Answers
    // whether nothing is left; a path that did not exist counts as removed.
    // A folder on the way that resolves outside the data folder is refused with a log line: nothing
    // is deleted and the answer is false.
    bool removeRecursively() const;

    // Whether the folder holding this path, with every link on the way resolved, lies inside the
    // resolved data folder. False when that folder does not exist.
    bool parentResolvesInsideRoot() const;

    bool operator==(const DataPath& other) const { return m_path == other.m_path; }

private:
    friend class DataPaths;
    DataPath(QString root, QString path, bool readOnly);
    // Throws the failure of a read-only disk when this path may not change it.
    void requireWritable() const;

    QString m_root;
    QString m_path;
    bool m_readOnly = false;
};

}  // namespace orv
