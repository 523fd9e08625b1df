// The cost of the player record: its save-file bytes and its JSON form written and read in
// memory, and a whole Save with its atomic replace and flush to the disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/service/json_helper.h"
#include "game/shell/save/player_data.h"
#include "game/shell/save/save_file.h"

namespace {

// Builds the one record that the benchmarks of this program share. The optional user is present
// and its names hold accented letters, so both encodings have to carry multi-byte UTF-8 text as
// well as numbers.
game::PlayerData FullRecord() {
    game::PlayerData d;
    d.actualScore = 1234;
    d.bestScore = 98765;
    d.idUserLogueado = "10154321987654321";
    d.fxOff = true;
    d.gamesPlayed = 42;
    d.seemsToHaveRated = true;
    d.termsAccepted = true;
    game::User u;
    u.userId = 777;
    u.userFacebookId = "10209876543210987";
    u.userNombre = "José Ñandú";
    u.userApellido = "Muñoz Peña";
    u.userCorreo = "jose.nandu@example.com";
    u.userFechaN = "1990-12-31";
    u.userLocation = "¿Dónde? Bogotá";
    // Above 4,294,967,295, so this score does not fit in 32 bits.
    u.userPuntaje = 5000000000LL;
    u.userClanId = 12;
    d.bdUser = u;
    return d;
}

void BM_EncodeSaveFile(benchmark::State& state) {
    const game::PlayerData d = FullRecord();
    // Kept outside the loop: each iteration encodes into the same string, so capacity it retains
    // is reused, and the last encoding is still there to give the label its size.
    std::string buffer;
    for (auto _ : state) {
        game::EncodePlayerData(d, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetLabel(std::to_string(buffer.size()) + " bytes");
}
BENCHMARK(BM_EncodeSaveFile);

void BM_DecodeSaveFile(benchmark::State& state) {
    // Encoded once before the loop, so that only the decoding is timed.
    const std::string bytes = game::EncodePlayerData(FullRecord());
    for (auto _ : state) {
        engine::Result<game::PlayerData> r = game::DecodePlayerData(bytes);
        benchmark::DoNotOptimize(r.value.bestScore);
    }
}
BENCHMARK(BM_DecodeSaveFile);

void BM_UserToJson(benchmark::State& state) {
    const game::User u = *FullRecord().bdUser;
    for (auto _ : state) {
        // A new string per iteration, so its allocation and release are part of the time.
        std::string json = game::JsonHelper::RecordToJson(u);
        benchmark::DoNotOptimize(json.data());
    }
}
BENCHMARK(BM_UserToJson);

void BM_UserFromJson(benchmark::State& state) {
    // The input comes from the same writer that BM_UserToJson times, so both directions work on
    // the same text.
    const std::string json = game::JsonHelper::RecordToJson(*FullRecord().bdUser);
    for (auto _ : state) {
        engine::Result<game::User> r = game::JsonHelper::RecordFromJson<game::User>(json);
        benchmark::DoNotOptimize(r.value.userId);
    }
}
BENCHMARK(BM_UserFromJson);

// A real save on the temporary folder's disk: encode, temporary file, fsync, rename, fsync of
// the folder.
void BM_SaveWithFlush(benchmark::State& state) {
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("records_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // One path for the whole run: after the first save, each one replaces an existing file.
    game::SaveFile file(dir / "savedData.dat");
    const game::PlayerData d = FullRecord();
    for (auto _ : state) {
        if (!file.Save(d).Ok()) state.SkipWithError("save failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveWithFlush)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
