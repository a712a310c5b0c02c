/*
 * Resolves the OpenGL, GLU and GLX entry points at run time into tables of function pointers held
 * in one process-wide record. The first load opens GLU, then OpenGL, and stores the outcome,
 * success or failure, which later loads return without touching the libraries again. GLX is
 * optional: lacking one of its functions leaves the load successful and only makes its accessor
 * return null. A mutex guards loading, renaming and resetting, but the accessor for the main table
 * takes no lock, so callers must have loaded successfully first.
 */
#include "video/gl/gl_api.h"

#include <memory>
#include <mutex>

#include "platform/shared_library.h"

namespace kxscope {
namespace {

struct Loaded {
    std::string gl_name = "libGL.so.1";
    std::string glu_name = "libGLU.so.1";
    std::unique_ptr<platform::SharedLibrary> gl, glu;
    GlApi api{};
    GlxApi glx{};
    bool has_glx = false;
    bool tried = false;
    // Starts as a failure so that Glx() returns null before the first load.
    GlLoad result = GlLoad::NoGlu;
};

Loaded& State() {
    static Loaded loaded;
    return loaded;
}

std::mutex g_mutex;

template <typename Fn>
bool Resolve(const platform::SharedLibrary& library, const char* name, Fn& fn) {
    // The pointer is overwritten even when the lookup fails, so a missing symbol leaves null
    // there.
    fn = reinterpret_cast<Fn>(library.Symbol(name));
    return fn != nullptr;
}

bool ResolveGlu(const platform::SharedLibrary& glu, GlApi& a) {
    return Resolve(glu, "gluPerspective", a.Perspective) && Resolve(glu, "gluLookAt", a.LookAt);
}

bool ResolveGl(const platform::SharedLibrary& gl, GlApi& a) {
    // The chain stops at the first missing symbol, leaving the later pointers unset; the table is
    // usable only when this returns true.
    return Resolve(gl, "glClear", a.Clear) && Resolve(gl, "glClearColor", a.ClearColor) &&
           Resolve(gl, "glClearDepth", a.ClearDepth) && Resolve(gl, "glEnable", a.Enable) &&
           Resolve(gl, "glDepthFunc", a.DepthFunc) && Resolve(gl, "glFrontFace", a.FrontFace) &&
           Resolve(gl, "glCullFace", a.CullFace) && Resolve(gl, "glMatrixMode", a.MatrixMode) &&
           Resolve(gl, "glLoadIdentity", a.LoadIdentity) &&
           Resolve(gl, "glPushMatrix", a.PushMatrix) && Resolve(gl, "glPopMatrix", a.PopMatrix) &&
           Resolve(gl, "glTranslatef", a.Translatef) && Resolve(gl, "glRotatef", a.Rotatef) &&
           Resolve(gl, "glScalef", a.Scalef) && Resolve(gl, "glLightfv", a.Lightfv) &&
           Resolve(gl, "glMaterialfv", a.Materialfv) && Resolve(gl, "glBegin", a.Begin) &&
           Resolve(gl, "glEnd", a.End) && Resolve(gl, "glVertex3f", a.Vertex3f) &&
           Resolve(gl, "glNormal3f", a.Normal3f) && Resolve(gl, "glViewport", a.Viewport) &&
           Resolve(gl, "glFinish", a.Finish) && Resolve(gl, "glFlush", a.Flush) &&
           Resolve(gl, "glReadBuffer", a.ReadBuffer) && Resolve(gl, "glReadPixels", a.ReadPixels) &&
           Resolve(gl, "glGetString", a.GetString);
}

bool ResolveGlx(const platform::SharedLibrary& gl, GlxApi& x) {
    // XFree comes from the X library that the OpenGL library is linked with.
    return Resolve(gl, "glXCreateNewContext", x.CreateNewContext) &&
           Resolve(gl, "glXMakeCurrent", x.MakeCurrent) &&
           Resolve(gl, "glXDestroyContext", x.DestroyContext) &&
           Resolve(gl, "glXSwapBuffers", x.SwapBuffers) &&
           Resolve(gl, "glXQueryContext", x.QueryContext) &&
           Resolve(gl, "glXChooseFBConfig", x.ChooseFBConfig) && Resolve(gl, "XFree", x.Free);
}

}  // namespace

GlLoad LoadGlApi() {
    std::lock_guard lock(g_mutex);
    Loaded& s = State();
    if (s.tried) return s.result;
    // Set before anything is opened, so a failed load is remembered too and is not retried until
    // ResetGlApi.
    s.tried = true;
    std::string error;
    s.glu = platform::SharedLibrary::Open(s.glu_name, &error);
    if (!s.glu || !ResolveGlu(*s.glu, s.api)) return s.result = GlLoad::NoGlu;
    s.gl = platform::SharedLibrary::Open(s.gl_name, &error);
    if (!s.gl || !ResolveGl(*s.gl, s.api)) return s.result = GlLoad::NoGl;
    s.has_glx = ResolveGlx(*s.gl, s.glx);
    return s.result = GlLoad::Ok;
}

const GlApi& Gl() {
    return State().api;
}

const GlxApi* Glx() {
    std::lock_guard lock(g_mutex);
    const Loaded& s = State();
    return s.result == GlLoad::Ok && s.has_glx ? &s.glx : nullptr;
}

void SetGlLibraryNames(const std::string& gl, const std::string& glu) {
    std::lock_guard lock(g_mutex);
    State().gl_name = gl;
    State().glu_name = glu;
}

void ResetGlApi() {
    std::lock_guard lock(g_mutex);
    Loaded& s = State();
    // The library names are kept, so the next load uses those last set. The old result also stays,
    // but the cleared has_glx already makes Glx() return null.
    s.tried = false;
    s.api = {};
    s.glx = {};
    s.has_glx = false;
    // Unloading leaves dangling any entry point a caller copied earlier, so no thread may still be
    // drawing through them.
    s.glu.reset();
    s.gl.reset();
}

}  // namespace kxscope
