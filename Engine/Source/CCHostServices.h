// Everything the engine asks of the host it runs on, declared in this one header: the clock, the
// files, the downloads, the renderer and touch state it builds, pictures, the layout and order of
// text, the login page, and the features behind CCAppManager's bridge. The engine is written
// against these interfaces alone and never includes a header of the host; the host (Qt/Source)
// implements them, its classes named CCDevice..., and installs them at start-up, before it builds
// the engine. Tests install the host's or stand-ins of their own.
#ifndef CCHOSTSERVICES_H
#define CCHOSTSERVICES_H

#include "Rendering/CCPictureSize.h"
#include "Tools/CCBaseTypes.h"

#include <vector>

class CCControls;
class CCRenderer;
class CCTextureBase;
class CCURLRequest;

// ---------------------------------------------------------------------------------------------
// Time. Installed with CCEngine::SetClock; the host's reads the GL view's monotonic clock.

class CCEngineClock
{
public:
    virtual ~CCEngineClock() = default;
    virtual double now() = 0;
    virtual void sleep(double seconds) = 0;
    // For measuring the work inside a frame, where whole milliseconds are too coarse; the
    // frame loop's own time stays on now().
    virtual double preciseNow() { return now(); }
};

// How CCEngine::Wake reaches the host that runs the frames: the host then asks the engine when
// the next frame is due (CCEngine::nextFrameIn) and runs it. Called from any thread, also from
// inside a frame; it must neither block nor run a frame itself. Installed with
// CCEngine::SetWaker.
class CCEngineWaker
{
public:
    virtual ~CCEngineWaker() = default;
    virtual void wake() = 0;
};

// ---------------------------------------------------------------------------------------------
// Files. Paths are full paths; CCFileManager turns the program's names into them.

class CCFileSystem
{
public:
    virtual ~CCFileSystem() = default;

    // The whole file into data (one zero byte after it); its length, or -1 when it cannot be
    // read (missing, a folder, too large for the engine's sizes).
    virtual int readFile(const char *path, CCData &data) = 0;
    virtual bool saveFile(const char *path, const char *bytes, int length) = 0;
    virtual bool exists(const char *path) = 0;
    virtual bool remove(const char *path) = 0;
    // Creates the folder (owner-only access) unless it exists; true when it exists afterwards.
    virtual bool makeFolder(const char *path) = 0;
    virtual bool isFolder(const char *path) = 0;
    // Whether this process may create files in the folder (false on a read-only file system).
    virtual bool isWritableFolder(const char *path) = 0;
    // The folder holding the program, with forward slashes and no trailing slash.
    virtual void applicationDirectory(CCText &directory) = 0;
    // The user's cache and settings folders, without a trailing slash.
    virtual void userFolders(CCText &cache, CCText &config) = 0;
    // Fills keys and values (owned by the caller) with the entries of the group in the INI file
    // at path, in the file's order; false when there is no such file or it cannot be parsed.
    virtual bool readSettingsGroup(const char *path, const char *group, CCList<CCText *> &keys,
                                   CCList<CCText *> &values) = 0;

    static void Set(CCFileSystem *files);
    // Asserts that one is installed.
    static CCFileSystem &Get();
};

// ---------------------------------------------------------------------------------------------
// Downloads. The URL manager (CCURLManager) queues, paces and caches; the downloader only sends.

class CCDownloader
{
public:
    virtual ~CCDownloader() = default;

    virtual bool readyToRequest() const { return true; }
    // Sends the request's GET and sets it InFlight. When the reply is complete the downloader
    // fills in the request's headers, status and body and sets it Succeeded or Failed; the
    // URL manager's next engine step delivers it.
    virtual void processRequest(CCURLRequest *request) = 0;
    // Forgets every request in flight; their replies are dropped when they arrive.
    virtual void forgetAll() = 0;
    // How long a transfer may go without receiving anything before it counts as failed.
    virtual void setInactivityTimeout(int milliseconds) = 0;
};

// ---------------------------------------------------------------------------------------------
// Pictures decoded away from the thread that draws. The engine asks for a file at a size and
// later takes the decoded picture, which it turns into a texture within its upload budget.

// A decoded picture waiting to become a texture.
class CCDecodedPicture
{
public:
    CCDecodedPicture() = default;
    virtual ~CCDecodedPicture() = default;
    CCDecodedPicture(const CCDecodedPicture &) = delete;
    CCDecodedPicture &operator=(const CCDecodedPicture &) = delete;

    // Makes its GL texture, on the drawing thread with the context current; null when GL
    // refused it. The pixels are let go either way.
    virtual CCTextureBase *createTexture() = 0;

    int ticket = 0;
    // False when the file is missing or holds nothing that decodes.
    bool decoded = false;
    // The picture as stored, and as decoded.
    CCPixelSize pictureSize;
    CCPixelSize size;
    // What its texture will take.
    unsigned bytes = 0;
};

// Decodes on a few worker threads of its own. Called from the drawing thread only; the workers
// see nothing of the engine, only a path, a size and their own results.
class CCTextureDecoder
{
public:
    CCTextureDecoder() = default;
    // Drops what is queued and waits for the decodes under way; nothing they made survives.
    virtual ~CCTextureDecoder() = default;
    CCTextureDecoder(const CCTextureDecoder &) = delete;
    CCTextureDecoder &operator=(const CCTextureDecoder &) = delete;

    // Queues a file (a full path) to be decoded to fit box (empty: no box) within maxBytes. The
    // newest request is decoded first. Returns a ticket above 0.
    virtual int decode(const char *path, CCPixelSize box, unsigned maxBytes) = 0;
    // The decode is not delivered: taken off the queue, or its result dropped when it ends.
    virtual void cancel(int ticket) = 0;
    // The next finished decode, or null; the caller owns it.
    virtual CCDecodedPicture *takeFinished() = 0;
    // The largest side GL takes.
    virtual int maxTextureSize() const = 0;
};

// ---------------------------------------------------------------------------------------------
// Text outside ASCII: the font pages hold ASCII only, so every other line is laid out (shaped)
// by the host from the system's fonts and its glyphs are drawn into the glyph atlas on demand.
// Installed with CCTextShaper::SetShaper by the GL view. Without one (tests without a display),
// characters outside ASCII show as the font page's "?".

// Lengths of a shaped line are in line units, the font pages' own: one unit is the height of a
// line box, which the pages draw 64 pixels high with the font at 46 pixels to the em.
struct CCShapedGlyph
{
    // The host's number for the font face the glyph comes from, and its index in that face.
    int face = 0;
    unsigned glyph = 0;
    // The glyph's origin: x from the line's left edge, y down from the baseline.
    float x = 0.0f;
    float y = 0.0f;
};

struct CCShapedLine
{
    // In the order they stand on screen, left to right, whatever the writing direction.
    std::vector<CCShapedGlyph> glyphs;
    // The advance of the whole line.
    float width = 0.0f;
    // From the top of the line box down to the baseline; the same as the font page's, so that a
    // shaped line stands on the same baseline as one drawn from the page.
    float baseline = 0.0f;
};

// A glyph drawn at some size: 8-bit coverage, rows top down.
struct CCGlyphImage
{
    int width = 0;
    int height = 0;
    // Pixel offset of the image's top-left corner from the glyph's origin, y down.
    int left = 0;
    int top = 0;
    std::vector<unsigned char> coverage;
};

class CCTextShaper
{
public:
    // Line boxes are this many pixels high when the font is drawn at FontPixelSize.
    static constexpr float PixelsPerUnit = 64.0f;
    static constexpr float FontPixelSize = 46.0f;

    virtual ~CCTextShaper() = default;

    // Lays out one line of UTF-8 text (without line breaks) in the font of the font page named
    // font: glyph choice and positions from the system's fonts with fallback for characters
    // the font lacks, joining, ligatures and conjuncts, right-to-left runs in display order.
    // False when the text cannot be laid out at all.
    virtual bool shapeLine(const char *font, const char *text, int length, CCShapedLine &line) = 0;

    // Draws one glyph of a shaped line with the em pixelSize pixels high. A glyph the face does
    // not have (the face's glyph 0) is drawn as a visible replacement. An empty image is a glyph
    // without ink, such as a space.
    virtual bool drawGlyph(int face, unsigned glyph, float pixelSize, CCGlyphImage &image) = 0;

    // The shaper in use, or null.
    static void SetShaper(CCTextShaper *shaper);
    static CCTextShaper *GetShaper();
    // Changes with every SetShaper: what was laid out or drawn by another shaper is stale.
    static unsigned Generation();
};

// How names are put in order and filed under a letter as people expect: by the system locale's
// collation, and under the A to Z letter their first character is based on. Installed with
// CCTextCollator::SetCollator by the GL view; without one, text is ordered by its bytes and only
// ASCII letters have a letter.
class CCTextCollator
{
public:
    virtual ~CCTextCollator() = default;

    // The position of each UTF-8 text among all of them in the locale's order: ranks[i] for
    // texts[i], from 0, the same for texts the locale holds equal. One call orders the lot, so
    // that each text is analysed once however many there are.
    virtual void rank(const std::vector<const char *> &texts, std::vector<int> &ranks) = 0;
    // The capital letter 'A' to 'Z' that the first character of a UTF-8 text is based on, with
    // accents and case folded ("Ångström" 'A', "Øberg" 'O', "łukasz" 'L'); 0 when it is based on
    // none (another script, a digit, a symbol, an empty text).
    virtual char initialLetter(const char *text) = 0;

    static void SetCollator(CCTextCollator *collator);
    static CCTextCollator *GetCollator();

    // Through the collator in use, or without one by bytes and ASCII letters.
    static void Rank(const std::vector<const char *> &texts, std::vector<int> &ranks);
    static char InitialLetter(const char *text);
};

// ---------------------------------------------------------------------------------------------
// The rest: what the engine builds from the host's parts, the login page, the credential store,
// and the host's side of the bridge.

class CCHostServices
{
public:
    virtual ~CCHostServices() = default;

    // The parts the engine builds and then owns: the renderer and touch state at set-up
    // (CCEngine::setupEngineThread), the downloader with the URL manager, a texture that loads
    // a picture file, and the picture decoder (made on the drawing thread with the context
    // current, since it asks GL what it takes).
    virtual CCRenderer *newRenderer() = 0;
    virtual CCControls *newControls() = 0;
    virtual CCDownloader *newDownloader() = 0;
    virtual CCTextureBase *newTexture() = 0;
    virtual CCTextureDecoder *newTextureDecoder() = 0;

    // Whether bytes, or the header of a file below the root folder (a name CCFileManager
    // knows), open as a picture the host decodes.
    virtual bool isPicture(const char *bytes, int length) = 0;
    virtual bool isPictureFile(const char *name) = 0;

    // The login page (CCFBApi::LaunchBrowser): the host hides the engine's view and shows the
    // page, which calls CCFBApi::onBrowserClosed when it closes; that shows the view again.
    virtual void openLoginPage() = 0;
    virtual void showEngineView() = 0;
    // Forgets the password remembered for the address in the platform's credential store.
    virtual void forgetPassword(const char *email) = 0;

    // The host's side of CCAppManager's bridge, run at the start of the frame after the engine
    // asked for it, with copies of what it asked with. A host without the feature ignores it.
    // Only web addresses (http or https with a host) are ever handed to the browser.
    virtual bool isBrowserAddress(const char *url) = 0;
    virtual void launchWebBrowser(const char *url) = 0;
    virtual void openWebPage(const char * /*url*/, bool /*nativeControls*/) {}
    virtual void closeWebPage() {}
    // Reports the page's address back through CCAppManager::UpdatedWebPageNativeThread; without
    // an embedded page there is none to report.
    virtual void requestWebPageData(const char *url);
    virtual void setKeyboard(bool /*show*/, const char * /*text*/) {}
    virtual void toggleAdverts(bool /*show*/) {}
    virtual void startVideoView(const char * /*file*/) {}
    virtual void stopVideoView() {}
    virtual void startARView() {}
    virtual void stopARView() {}
    // The fraction of the screen height, from the bottom edge, the host keeps below the
    // application's content.
    virtual float bottomFraction() = 0;
    // A day (month and day from 1) as the system's locale writes a short date; without a
    // locale to ask, as yyyy-mm-dd.
    virtual void formatShortDate(int year, int month, int day, CCText &text);

    static void Set(CCHostServices *services);
    // Asserts that one is installed.
    static CCHostServices &Get();
    static bool Installed();
};

#endif
