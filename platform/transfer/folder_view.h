// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/posix/file_descriptor.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/transfer/name_set.h"

#include <functional>
#include <string>
#include <sys/stat.h>

namespace brelk {

// A destination folder as the placement decisions (placement_engine.h) see it. A live view
// gives a name by writing it, so the disk says whether it was free; a read-only view (a
// preview) finds a name free when neither the disk nor a name it gave before holds it, and
// writes nothing.
class FolderView {
public:
    virtual ~FolderView() = default;
    // The folder; for a read-only view of a folder not made yet, the level its first missing
    // level would be made in (on the disk the folder would be on).
    virtual int fd() const = 0;
    virtual bool exists() const = 0;
    // The identity of fd().
    virtual const struct stat& identity() const = 0;
    virtual const FileSystemTraits& traits() const = 0;
    // Gives the name `candidate`: 0, EEXIST when it is taken, or another errno.
    virtual int place(const std::string& candidate) = 0;
    // The name a file renamed within this folder left, free for the rows after it; a live
    // view's disk knows that itself.
    virtual void release(const std::string& /*name*/) {}
};

// A folder the sort writes to: `write` gives the name (a rename, a link, a new link).
class LiveFolderView : public FolderView {
public:
    LiveFolderView(int fd, const struct stat& identity, const FileSystemTraits& traits,
                   std::function<int(const std::string&)> write)
        : fd_(fd), identity_(identity), traits_(traits), write_(std::move(write)) {}
    int fd() const override { return fd_; }
    bool exists() const override { return true; }
    const struct stat& identity() const override { return identity_; }
    const FileSystemTraits& traits() const override { return traits_; }
    int place(const std::string& candidate) override { return write_(candidate); }

private:
    int fd_;
    struct stat identity_;
    FileSystemTraits traits_;
    std::function<int(const std::string&)> write_;
};

// A folder looked at only. Names it gave are remembered as a disk with its traits compares
// them (letter case ignored on a disk with Windows names), so that later rows see them taken.
// Its descriptor may be closed meanwhile (a plan by day meets thousands of folders) and given
// again by reopen().
class ReadOnlyFolderView : public FolderView {
public:
    // `fd` is the folder, or the level its first missing one would be made in.
    ReadOnlyFolderView(FileDescriptor fd, bool exists);
    int fd() const override { return fd_.get(); }
    bool exists() const override { return exists_; }
    const struct stat& identity() const override { return identity_; }
    const FileSystemTraits& traits() const override { return traits_; }
    int place(const std::string& candidate) override;
    void release(const std::string& name) override;

    bool isOpen() const { return fd_.valid(); }
    void close() { fd_.reset(); }
    void reopen(FileDescriptor fd) { fd_ = std::move(fd); }

private:
    FileDescriptor fd_;
    bool exists_;
    struct stat identity_ {};
    FileSystemTraits traits_;
    long maxName_ = 0; // looked up with the first name; 0: not yet, -1: none known
    NameSet given_;
    NameSet released_;
};

} // namespace brelk
