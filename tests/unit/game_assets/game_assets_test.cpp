/*
 * Checks the pictures and sounds the game makes in code, and the disk cache that spares drawing
 * pictures again. It goes from canvas shapes to whole images, then clips and loops, then the cache
 * on its own, and last GameContent, which draws, stores and reads back through that cache. The
 * cache tests write real files under a temporary folder. GameContent is shared by the whole
 * process, so tests that give it a folder take it away again at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/assets/art_cache.h"
#include "game/assets/content/game_content.h"
#include "game/assets/game_art.h"
#include "game/assets/game_sounds.h"
#include "game/assets/pixel_canvas.h"
#include "tests/support/small_disk.h"

namespace game {
namespace {

TEST(PixelCanvas, CircleIsOpaqueInsideClearOutsideAndSoftOnTheEdge) {
    // Shapes are placed in units while At() counts pixels. At scale 2 the centre (10, 10) falls at
    // pixel (20, 20) and the radius 5 becomes 10 pixels, so pixel (2, 2), about 25 pixels away,
    // stays clear.
    PixelCanvas c(20, 20, 2.0f);  // 40 × 40 pixels
    c.Circle(10, 10, 5, Rgba{200, 100, 50, 255});
    PixelImage img = c.Take();
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 40);
    EXPECT_EQ(img.At(20, 20).a, 255);
    EXPECT_EQ(img.At(20, 20).r, 200);
    EXPECT_EQ(img.At(2, 2).a, 0);
    // pixel centres straddling the radius get partial coverage
    int soft = 0;
    // The row through the centre crosses the edge twice, near x = 10 and x = 30. Up to two soft
    // pixels at each crossing give the limit of 4; none at all would mean a hard edge.
    for (int x = 0; x < 40; ++x) {
        std::uint8_t a = img.At(x, 20).a;
        if (a > 0 && a < 255) ++soft;
    }
    EXPECT_GE(soft, 1);
    EXPECT_LE(soft, 4);
}

TEST(PixelCanvas, TranslucentPaintBlendsOverWhatIsBelow) {
    PixelCanvas c(4, 4, 1.0f);
    c.RoundedRect(0, 0, 4, 4, 0, Rgba{0, 0, 255, 255});
    // Alpha 128 is 128/255, about 0.502: red becomes 255 × 0.502 = 128 and the blue below keeps
    // 255 × 0.498 = 127. The result stays opaque because the base was; the tolerance of 2 leaves
    // room for rounding.
    c.RoundedRect(0, 0, 4, 4, 0, Rgba{255, 0, 0, 128});
    Rgba p = c.Take().At(1, 1);
    EXPECT_EQ(p.a, 255);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.b, 127, 2);
}

TEST(PixelCanvas, EraseCircleCutsAHoleAndPolygonFillsItsInside) {
    PixelCanvas c(10, 10, 1.0f);
    // The square leaves a border one pixel wide, where (0, 5) must stay clear. Pixel (2, 2) is
    // inside the square but about 3.5 from the hole's centre, beyond its radius of 2.
    ArtPoint square[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    c.Polygon(square, Rgba{255, 255, 255, 255});
    c.EraseCircle(5, 5, 2);
    PixelImage img = c.Take();
    EXPECT_EQ(img.At(5, 5).a, 0);
    EXPECT_EQ(img.At(2, 2).a, 255);
    EXPECT_EQ(img.At(0, 5).a, 0);
}

TEST(GameArt, VariantsDifferOnlyInResolution) {
    struct Case {
        ContentVariant variant;
        int width, height;
    };
    // the enemy is 160 × 160 design units
    for (Case c : {Case{ContentVariant::hd, 240, 240}, Case{ContentVariant::md, 160, 160},
                   Case{ContentVariant::sd, 120, 120}}) {
        // The three sizes are 160 × 1.5, × 1 and × 0.75. Image() returns a reference, so equal
        // addresses further down prove that the second call drew nothing new.
        GameArt art(c.variant);
        const PixelImage& img = art.Image("enemy_green");
        EXPECT_EQ(img.width, c.width) << ContentVariantName(c.variant);
        EXPECT_EQ(img.height, c.height) << ContentVariantName(c.variant);
        EXPECT_EQ(&img, &art.Image("enemy_green")) << "images are cached";
    }
    EXPECT_EQ(ContentVariantFromName("md"), ContentVariant::md);
    // An unknown name gives the fallback passed as second argument.
    EXPECT_EQ(ContentVariantFromName("xx", ContentVariant::hd), ContentVariant::hd);
}

TEST(GameArt, EveryImageHasVisibleVariedContentAndBackgroundsAreOpaque) {
    GameArt art(ContentVariant::sd);
    for (const std::string& name : GameArt::Names()) {
        PixelImage img = art.Draw(name);
        ArtInfo info = GameArt::Info(name);
        EXPECT_EQ(img.width, static_cast<int>(std::lround(info.width * 0.75f))) << name;
        // Pixels with alpha 1 to 32 are too faint to count as visible yet not clear, so they are
        // in neither count. A background may therefore have no pixel of alpha 0, while other
        // pictures may have many.
        std::size_t visible = 0, clear = 0;
        std::set<std::uint32_t> colours;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                Rgba p = img.At(x, y);
                if (p.a > 32) ++visible;
                if (p.a == 0) ++clear;
                // Packs the colour as 0xRRGGBB without alpha, so one colour at several opacities
                // counts once and a soft edge alone does not pass for variety.
                if (p.a) colours.insert(std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b);
            }
        std::size_t total = static_cast<std::size_t>(img.width * img.height);
        // At least a twentieth of the area, 5 %, must be visible.
        EXPECT_GT(visible, total / 20) << name << " draws almost nothing";
        if (name.starts_with("bg_")) {
            EXPECT_EQ(clear, 0u) << name << " must cover the screen";
            EXPECT_GT(colours.size(), 20u) << name << " looks flat";
        }
    }
    EXPECT_TRUE(GameArt::Has("battery"));
    EXPECT_FALSE(GameArt::Has("no_such_image"));
}

TEST(GameSounds, EveryEffectIdHasAnAudibleCleanClip) {
    std::set<std::size_t> lengths;
    for (int id = 0; id < EFFECT_COUNT; ++id) {
        PcmClip clip = SynthesizeEffect(id);
        // Must stop the test here on an empty clip: back() below is undefined on an empty vector.
        ASSERT_FALSE(clip.samples.empty()) << id;
        float peak = 0;
        for (float v : clip.samples)
            peak = std::max(peak, std::abs(v));
        // The peak is the largest distance from zero on either side. It has to be loud enough to
        // hear, yet within 1.0, the full scale of float samples, past which playback would clip.
        EXPECT_GT(peak, 0.3f) << id;
        EXPECT_LE(peak, 1.0f) << id;
        EXPECT_LT(clip.Seconds(), 3.5f) << id;
        // effects fade out instead of ending on a click
        EXPECT_LT(std::abs(clip.samples.back()), 0.05f) << id;
        // The set keeps each length once, so more than 8 entries means at least nine clips that
        // differ.
        lengths.insert(clip.samples.size());
    }
    EXPECT_GT(lengths.size(), 8u) << "effects should not all be the same sound";
    // Valid ids run from 0 to EFFECT_COUNT - 1; the ids just outside either end give an empty
    // clip.
    EXPECT_TRUE(SynthesizeEffect(-1).samples.empty());
    EXPECT_TRUE(SynthesizeEffect(EFFECT_COUNT).samples.empty());
}

TEST(GameSounds, MusicLoopsAreWholeBarsAndTheJingleIsShort) {
    PcmClip menu = SynthesizeMusic(MusicTrack::menu);
    PcmClip play = SynthesizeMusic(MusicTrack::game);
    // four bars of four beats: 88 and 128 beats a minute
    EXPECT_NEAR(menu.Seconds(), 16 * 60.0f / 88, 0.01f);
    // Sixteen beats at 128 a minute last 16 × 60 / 128 = 7.5 s; the menu's, at 88, about 10.9 s. A
    // length off by part of a beat would make the rhythm stumble at each repeat.
    EXPECT_NEAR(play.Seconds(), 16 * 60.0f / 128, 0.01f);
    // In a loop the last sample is followed by the first, so a large jump between them would be
    // heard as a click.
    for (const PcmClip* c : {&menu, &play}) {
        EXPECT_LT(std::abs(c->samples.front() - c->samples.back()), 0.1f) << "audible seam";
    }
    PcmClip jingle = SynthesizeJingle();
    EXPECT_GT(jingle.Seconds(), 0.5f);
    EXPECT_LT(jingle.Seconds(), 2.0f);
}

}  // namespace

// A picture stored in the art cache comes back byte for byte for the same variant; a file of
// another generator version, a cut or a lengthened file, another variant or no file at all give
// nothing, so the picture is drawn again.
TEST(ArtCache, KeepsPicturesOfThisGeneratorOnlyAndIgnoresDamage) {
    // The process id keeps runs side by side out of each other's folder; the removal below clears
    // what an earlier run with the same id may have left.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("arbolada-art-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const ArtCache cache(folder);
    EXPECT_FALSE(ArtCache().Load(ContentVariant::sd, "logo")) << "no folder, no cache";
    EXPECT_FALSE(cache.Load(ContentVariant::sd, "logo"));
    const PixelImage logo = GameArt(ContentVariant::sd).Draw("logo");
    cache.Store(ContentVariant::sd, "logo", logo);
    const auto loaded = cache.Load(ContentVariant::sd, "logo");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, logo.width);
    EXPECT_EQ(loaded->height, logo.height);
    EXPECT_TRUE(loaded->rgba == logo.rgba);
    EXPECT_FALSE(cache.Load(ContentVariant::hd, "logo"));

    const std::filesystem::path file = cache.FileOf(ContentVariant::sd, "logo");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // The header is one line of text, so the first newline ends it. Later bytes of the same value
    // belong to the pixels.
    const std::string header = bytes.substr(0, bytes.find('\n') + 1);
    const std::string body = bytes.substr(header.size());
    // Keeps the true width and height, and is joined to the true body below, so only the version
    // field differs from the stored file.
    const std::string older = "arbolada-art 0000000000000000 " + std::to_string(logo.width) + " " +
                              std::to_string(logo.height) + "\n";
    for (const std::string& damaged : {older + body, bytes.substr(0, bytes.size() - 1), bytes + "x",
                                       std::string("arbolada-art"), std::string()}) {
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before Load opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_FALSE(cache.Load(ContentVariant::sd, "logo")) << damaged.substr(0, 40);
    }
    std::filesystem::remove_all(folder);
}

// What else may stand where a picture's file should be: each is skipped at once (never waited
// on, never read whole) and the picture drawn again; the store then puts a real file there.
TEST(ArtCache, SkipsAnythingButItsOwnRegularFiles) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("arbolada-art-special-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const ArtCache cache(folder);
    const std::filesystem::path file = cache.FileOf(ContentVariant::sd, "logo");
    std::filesystem::create_directories(file.parent_path());
    // Each function makes its own obstacle at the same path, so they are kept here and run one at
    // a time in the loop below. An ASSERT inside one returns from that function only.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
        {"a large file with no line end",
         [&] {
             std::ofstream(file) << "arbolada-art";
             // Growing the file adds a hole that reads as zeros: 200 MiB with no newline anywhere,
             // at almost no cost in disk space.
             std::filesystem::resize_file(file, std::uintmax_t{200} << 20);  // sparse
         }},
        {"a header of the right kind on a file of another size",
         [&] {
             // The version is the current one and the line is complete, so only the length can
             // give it away: 8 × 8 pixels of four bytes are 256 bytes, not 200 MiB.
             std::ofstream(file) << "arbolada-art " << ArtCache::GeneratorVersion() << " 8 8\n";
             std::filesystem::resize_file(file, std::uintmax_t{200} << 20);
         }},
        {"a file larger than any picture",
         [&] {
             std::ofstream(file) << "arbolada-art";
             // 4 GiB; the shift is done in uintmax_t because the value does not fit in 32 bits.
             std::filesystem::resize_file(file, std::uintmax_t{4} << 30);
         }},
    };
    for (const auto& [what, make] : cases) {
        // Clears the picture stored by the previous case. On a symbolic link, remove takes the
        // link and leaves its target alone.
        std::filesystem::remove(file);
        make();
        EXPECT_FALSE(cache.Load(ContentVariant::sd, "logo")) << what;
        // Store has to replace what stands at the path, not write through it: bytes sent into
        // /dev/zero are lost, and the Load below would then find no picture.
        EXPECT_TRUE(
            cache.Store(ContentVariant::sd, "logo", GameArt(ContentVariant::sd).Draw("logo")))
            << what;
        EXPECT_TRUE(cache.Load(ContentVariant::sd, "logo")) << what;
    }
    std::filesystem::remove_all(folder);
}

// The temporaries of runs killed while storing a picture go when the folder is set; a running
// one's stay.
TEST(ArtCache, RemovesTheTemporariesOfKilledRuns) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("arbolada-art-leftovers-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // Makes a process id that surely belonged to a process and no longer does. The wait below
    // matters: until it is reaped, an ended child still holds its id.
    const pid_t gone = ::fork();
    // _exit leaves without running the exit handlers or flushing the output buffers copied from
    // the parent.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::filesystem::path sd = folder / "sd";
    std::filesystem::create_directories(sd);
    const std::string dead = "logo.rgba.tmp" + std::to_string(gone);
    // The parent process serves as a running one that is not this test.
    const std::string running = "logo.rgba.tmp" + std::to_string(::getppid());
    // Near misses that must stay: a finished picture, a numbered temporary of another kind of
    // file, and a temporary name with no process id.
    const std::vector<std::string> others = {"logo.rgba", "notes.txt.tmp1", "x.rgba.tmp"};
    for (const std::string& name : others)
        std::ofstream(sd / name) << "kept";
    std::ofstream(sd / dead) << "half a picture";
    std::ofstream(sd / running) << "being written";
    // Setting the folder is enough to start the sweep; no picture is asked for.
    GameContent::Get().SetCacheFolder(folder);
    EXPECT_FALSE(std::filesystem::exists(sd / dead));
    EXPECT_TRUE(std::filesystem::exists(sd / running));
    for (const std::string& name : others)
        EXPECT_TRUE(std::filesystem::exists(sd / name)) << name;
    GameContent::Get().SetCacheFolder({});
    std::filesystem::remove_all(folder);
}

// On a disk nearly full the cache leaves its reserve free: the save and the files beside it
// can still be written.
TEST(ArtCache, LeavesItsReserveFreeForTheSave) {
    // A disk of 10 MiB. Where one can't be mounted the test is skipped, with the reason.
    test_support::SmallDisk disk = test_support::SmallDisk::Mount(10 << 20);
    if (!disk.Ok()) GTEST_SKIP() << disk.whyNot;
    const ArtCache cache(disk.path / "cache" / "art");
    int stored = 0;
    // Adds one for each picture the cache accepts; a refused one adds nothing and the loop goes
    // on.
    for (const std::string& name : GameArt::Names())
        stored += cache.Store(ContentVariant::sd, name, GameArt(ContentVariant::sd).Draw(name));
    EXPECT_GT(stored, 0) << "pictures are kept while there is room";
    EXPECT_LT(stored, std::ssize(GameArt::Names())) << "the disk is too small for all of them";
    const std::filesystem::space_info space = std::filesystem::space(disk.path);
    EXPECT_GE(space.available, ArtCache::DEFAULT_RESERVE_BYTES);
    // A refused or failed store must not leave its temporary behind either, as that would eat into
    // the free space.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disk.path))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A picture in the art cache holds no pixels until it is first drawn; they are read back then
// (and again once let go), the same picture as drawn, and drawn again should the file have gone
// meanwhile.
TEST(GameContent, APictureInTheCacheIsReadBackWhenFirstDrawn) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("arbolada-content-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    GameContent& content = GameContent::Get();
    // Drops sprites made by earlier tests in this process, so that the first request below really
    // draws and stores.
    content.Clear();
    content.SetCacheFolder(folder);
    const PixelImage drawn = GameArt(ContentVariant::sd).Draw("bg_menu");
    const engine::TexturePtr first = content.Sprite("bg_menu")->GetTexture();  // drawn, stored
    EXPECT_TRUE(first->Pixels() == drawn.rgba);
    EXPECT_TRUE(first->Opaque());
    // The round that keeps the file has to come first: the second also starts from the stored file
    // and deletes it halfway.
    for (bool fileGone : {false, true}) {
        content.Clear();  // a later start
        const engine::TexturePtr later = content.Sprite("bg_menu")->GetTexture();
        EXPECT_TRUE(later->HasPixels());
        EXPECT_EQ(later->Opaque(), first->Opaque());
        // Deleted after the texture is made but before its pixels are asked for, so the texture
        // has to fall back on drawing.
        if (fileGone) std::filesystem::remove_all(folder);
        EXPECT_EQ(later->Width(), drawn.width);
        EXPECT_TRUE(later->Pixels() == drawn.rgba) << (fileGone ? "file gone" : "file kept");
        EXPECT_TRUE(later->Reloadable());
        // Without this the next Pixels() could answer from memory; now it must read the file again
        // or, in the second round, draw again.
        later->ReleasePixels();  // after its upload: read again should the renderer ask
        EXPECT_TRUE(later->Pixels() == drawn.rgba) << (fileGone ? "file gone" : "file kept");
    }
    content.Clear();
    content.SetCacheFolder({});
    std::filesystem::remove_all(folder);
}

}  // namespace game
