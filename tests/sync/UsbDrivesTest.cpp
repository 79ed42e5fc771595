// Finding drives on Linux: the mount table as the kernel writes it, and a real block device
// (a loop device over an image file) classified as a fixed disk that is not offered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../store/StoreFixture.h"
#include "platform/vhUsbDrives.h"
#include "platform/vhUsbDrivesFake.h"
#include "platform/vhUsbDrivesSystem.h"

namespace {
namespace fs = std::filesystem;

TEST(MountInfo, LinesAreSplitAndTheirPathsUnescaped)
{
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        // optional fields (none, or several) run up to the dash
        "35 22 8:17 / /media/ann/MY\\040STICK rw,nosuid - vfat /dev/sdb1 rw,uid=1000\n"
        "36 22 8:17 /photos /home/ann/Back\\134slash rw master:2 shared:7 - vfat /dev/sdb1 rw\n"
        "23 22 0:21 / /proc rw - proc proc rw\n"
        "broken line\n"
        "24 22 x:y / /bad rw - ext4 /dev/x rw\n"
        "25 22 8:2 / /cut rw - ext4\n";
    const std::vector<SvhMount> m = g_f_ParseMountInfo(text);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].sMountPoint, "/");
    EXPECT_EQ(m[0].sSource, "/dev/sda1");
    EXPECT_EQ(m[1].nMajor, 8u);
    EXPECT_EQ(m[1].nMinor, 17u);
    EXPECT_EQ(m[1].sMountPoint, "/media/ann/MY STICK");
    EXPECT_EQ(m[1].sFsType, "vfat");
    EXPECT_EQ(m[2].sFsRoot, "/photos");
    EXPECT_EQ(m[2].sMountPoint, "/home/ann/Back\\slash");
    EXPECT_EQ(m[2].sSource, "/dev/sdb1");
    EXPECT_EQ(m[3].nMajor, 0u);
}

// Needs root, losetup and mkfs.ext4; skipped (with the reason) where the machine cannot
// make and mount a loop device.
TEST(SystemDrives, AMountedLoopDeviceIsSeenButNotOfferedAsADrive)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to attach and mount a loop device";
    const fs::path dir = vhtest::MakeTempDir("vh-loop-");
    const fs::path image = dir / "disk.img";
    const fs::path mount = dir / "my stick";  // a blank, escaped in the mount table
    fs::create_directories(mount);
    const std::string sImage = "'" + image.string() + "'";
    const std::string sMount = "'" + mount.string() + "'";
    const std::string sDevFile = (dir / "dev").string();
    const bool bMade =
        std::system(("truncate -s 4M " + sImage + " && mkfs.ext4 -q -L VHTEST " + sImage +
                     " 2>/dev/null && losetup -f --show " + sImage + " > '" + sDevFile + "'")
                        .c_str()) == 0;
    const std::string sDev = bMade ? vhtest::ReadFile(sDevFile) : std::string();
    const std::string sDevice = sDev.substr(0, sDev.find('\n'));
    const bool bMounted =
        !sDevice.empty() &&
        std::system(("mount " + sDevice + " " + sMount + " 2>/dev/null").c_str()) == 0;
    if (!bMounted) {
        if (!sDevice.empty())
            std::system(("losetup -d " + sDevice).c_str());
        fs::remove_all(dir);
        GTEST_SKIP() << "this machine cannot attach and mount a loop device";
    }

    bool bSeen = false;
    for (const SvhVolume& v : CvhUsbDrivesSystem::Volumes()) {
        if (v.oMount.sMountPoint != mount.string())
            continue;
        bSeen = true;
        EXPECT_EQ(v.oMount.sSource, sDevice);
        EXPECT_EQ(v.oMount.sFsType, "ext4");
        EXPECT_FALSE(v.bRemovable);
        EXPECT_FALSE(v.bUsb);
        EXPECT_FALSE(v.bFloppy);
    }
    EXPECT_TRUE(bSeen);
    CvhUsbDrivesSystem oSystem;
    for (const SvhUsbDrive& d : oSystem.List())
        EXPECT_NE(d.sRoot.ToStdString(wxConvUTF8), mount.string());
    EXPECT_FALSE(oSystem.IsUsbDisk(wxString::FromUTF8(mount.string() + "/")));

    std::system(("umount " + sMount + " && losetup -d " + sDevice).c_str());
    fs::remove_all(dir);
}
}  // namespace

namespace {
// Backups weed out older copies everywhere but on removable media.
TEST(RemovableMedia, OnlyPathsOnAListedDriveThatIsNoUsbDiskCount)
{
    auto pFake = std::make_unique<CvhUsbDrivesFake>();
    pFake->Add("/media/ann/STICK", "STICK", false);
    pFake->Add("/media/ann/DISK/", "DISK", true);
    CvhUsbDrives::Install(std::move(pFake));
    const struct {
        const char* path;
        bool removable;
    } cases[] = {
        {"/media/ann/STICK/backups/a.vhbak", true},
        {"/media/ann/STICK", true},
        {"/media/ann/STICKER/a.vhbak", false},
        {"/media/ann/DISK/a.vhbak", false},
        {"/home/ann/a.vhbak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_f_IsOnRemovableMedia(c.path), c.removable) << c.path;
    CvhUsbDrives::Install(nullptr);
}
}  // namespace
