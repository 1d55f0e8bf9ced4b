#include "runner.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "mp3.h"
#include "sounds.h"
#include "png_encode.h"

namespace assetgen {

namespace fs = std::filesystem;

namespace {

// Write next to the target and rename, so an interrupted build never leaves half a file.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    fs::path tmp = path;
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

// Files that an older generator made but this one no longer does would linger in the build
// tree and hide a missing picture; remove them (only our own kinds of file, only in our folders).
// The other languages' folders are a tree of their own, made by another run.
constexpr const char* kLanguageFolders[] = {"images/l10n", "audio/l10n"};

void removeStale(const fs::path& outDir, const std::set<std::string>& keep, bool languages) {
    const std::vector<std::string> tops = languages ? std::vector<std::string>(std::begin(kLanguageFolders), std::end(kLanguageFolders))
                                                    : std::vector<std::string>{"images", "audio"};
    for (const std::string& top : tops) {
        const fs::path root = outDir / top;
        if (!fs::exists(root)) continue;
        std::vector<fs::path> stale;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            if (!languages && std::any_of(std::begin(kLanguageFolders), std::end(kLanguageFolders), [&](const char* f) {
                    return fs::relative(e.path(), outDir).generic_string().rfind(std::string(f) + "/", 0) == 0;
                }))
                continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".png" && ext != ".svg" && ext != ".mp3" && ext != ".part") continue;
            const std::string rel = fs::relative(e.path(), outDir).generic_string();
            if (!keep.count(rel)) stale.push_back(e.path());
        }
        for (const auto& p : stale) fs::remove(p);
    }
}

}  // namespace

namespace {

// A picture at a smaller stored size.
Surface shrunk(cairo_surface_t* src, int w, int h) {
    Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(out.get());
    cairo_scale(cr, double(w) / surfaceWidth(src), double(h) / surfaceHeight(src));
    cairo_set_source_surface(cr, src, 0, 0);
    // GOOD averages every source pixel a target pixel covers; PAD keeps the edges from
    // fading into the transparent outside.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.get());
    return out;
}

}  // namespace

Surface renderPicture(const PictureEntry& entry) {
    Surface s = entry.draw();
    if (surfaceWidth(s.get()) != entry.width || surfaceHeight(s.get()) != entry.height) {
        throw std::runtime_error("drawn at the wrong size");
    }
    return s;
}

namespace {

bool generate(const fs::path& outDir, unsigned threads, const std::vector<PictureEntry>& pictures,
              const std::vector<SoundEntry>& sounds, const std::vector<FileEntry>& files,
              const std::vector<std::string>& paths, const char* listFile, bool languages) {
    struct Job {
        std::string path;
        std::function<void(const fs::path&)> make;  // writes the file(s) under the tree
    };
    std::vector<Job> jobs;
    // The music takes longest: start it first so that it overlaps everything else.
    for (const SoundEntry& s : sounds) {
        jobs.push_back(
            {s.path, [&s](const fs::path& out) { writeFile(out / s.path, encodeMp3(s.make(), s.kbps)); }});
    }
    for (const PictureEntry& p : pictures) {
        jobs.push_back({p.path, [&p](const fs::path& out) {
                            Surface full = renderPicture(p);
                            writeFile(out / p.path, encodePng(full.get()));
                            for (const StoredSize& s : storedSizes(p))
                                writeFile(out / s.path,
                                          encodePng(shrunk(full.get(), s.width, s.height).get()));
                        }});
    }
    for (const FileEntry& f : files)
        jobs.push_back({f.path, [&f](const fs::path& out) { writeFile(out / f.path, f.make()); }});

    // Made before any worker draws a picture: see speakPraiseAhead.
    speakPraiseAhead(languages);
    fs::create_directories(outDir);
    fs::remove(outDir / listFile);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    std::mutex errMutex;
    auto worker = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i].make(outDir);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(errMutex);
                std::cerr << "assetgen: " << jobs[i].path << ": " << e.what() << "\n";
                ok = false;
            }
        }
    };
    const unsigned n = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    if (!ok) return false;

    removeStale(outDir, std::set<std::string>(paths.begin(), paths.end()), languages);
    std::string list;
    for (const auto& p : paths) list += p + "\n";
    writeFile(outDir / listFile, std::vector<std::uint8_t>(list.begin(), list.end()));
    return true;
}

}  // namespace

bool generateAll(const fs::path& outDir, unsigned threads) {
    return generate(outDir, threads, pictureCatalog(), soundCatalog(), fileCatalog(), allPaths(), kListFile, false);
}

bool generateLanguages(const fs::path& outDir, unsigned threads) {
    return generate(outDir, threads, languagePictureCatalog(), languageSoundCatalog(), {}, languagePaths(),
                    kLanguageListFile, true);
}

}  // namespace assetgen
