// The OpenGL and GLU entry points the 3-D test calls, resolved at run time from the
// system's libraries, so that a machine without them gets the test's message instead
// of a program that will not start.
#pragma once

#include <GL/gl.h>

#include <string>

struct _XDisplay;
struct __GLXcontextRec;
struct __GLXFBConfigRec;

namespace kxscope {

struct GlApi {
    void (*Clear)(GLbitfield);
    void (*ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
    void (*ClearDepth)(GLclampd);
    void (*Enable)(GLenum);
    void (*DepthFunc)(GLenum);
    void (*FrontFace)(GLenum);
    void (*CullFace)(GLenum);
    void (*MatrixMode)(GLenum);
    void (*LoadIdentity)();
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*Translatef)(GLfloat, GLfloat, GLfloat);
    void (*Rotatef)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Scalef)(GLfloat, GLfloat, GLfloat);
    void (*Lightfv)(GLenum, GLenum, const GLfloat*);
    void (*Materialfv)(GLenum, GLenum, const GLfloat*);
    void (*Begin)(GLenum);
    void (*End)();
    void (*Vertex3f)(GLfloat, GLfloat, GLfloat);
    void (*Normal3f)(GLfloat, GLfloat, GLfloat);
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*Finish)();
    void (*Flush)();
    void (*ReadBuffer)(GLenum);
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    const GLubyte* (*GetString)(GLenum);
    // GLU
    void (*Perspective)(GLdouble, GLdouble, GLdouble, GLdouble);
    void (*LookAt)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble,
                   GLdouble);
};

// The binding of OpenGL to X windows (GLX), from the same library. The types are those
// of <GL/glx.h>, opaque here.
struct GlxApi {
    __GLXcontextRec* (*CreateNewContext)(_XDisplay*, __GLXFBConfigRec*, int, __GLXcontextRec*, int);
    int (*MakeCurrent)(_XDisplay*, unsigned long, __GLXcontextRec*);
    void (*DestroyContext)(_XDisplay*, __GLXcontextRec*);
    void (*SwapBuffers)(_XDisplay*, unsigned long);
    int (*QueryContext)(_XDisplay*, __GLXcontextRec*, int, int*);
    __GLXFBConfigRec** (*ChooseFBConfig)(_XDisplay*, int, const int*, int*);
    int (*Free)(void*);  // XFree, for what ChooseFBConfig returns
};

enum class GlLoad { Ok, NoGlu, NoGl };

// Loads GLU, then OpenGL, once per program; a library that cannot be loaded, or that
// lacks an entry point, fails its step. Later calls return the first call's result.
GlLoad LoadGlApi();
// The entry points (valid after LoadGlApi returned Ok).
const GlApi& Gl();

// The GLX entry points, or null where the OpenGL library has not all of them (or is not
// loaded); contexts are then made through Qt.
const GlxApi* Glx();

// The libraries looked up (the system's loader finds them). Tests name libraries that
// do not exist to see the test fail as it should; names apply to the next first load.
void SetGlLibraryNames(const std::string& gl, const std::string& glu);
// Forgets the loaded libraries (tests).
void ResetGlApi();

}  // namespace kxscope
