// The OpenGL and GLU entry points the 3-D test calls, resolved at run time from the
// system's libraries, so that a machine without them gets the test's message instead
// of a program that will not start.
#pragma once

#include <GL/gl.h>

#include <string>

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

enum class GlLoad { Ok, NoGlu, NoGl };

// Loads GLU, then OpenGL, once per program; a library that cannot be loaded, or that
// lacks an entry point, fails its step. Later calls return the first call's result.
GlLoad LoadGlApi();
// The entry points (valid after LoadGlApi returned Ok).
const GlApi& Gl();

// The libraries looked up (the system's loader finds them). Tests name libraries that
// do not exist to see the test fail as it should; names apply to the next first load.
void SetGlLibraryNames(const std::string& gl, const std::string& glu);
// Forgets the loaded libraries (tests).
void ResetGlApi();

}  // namespace kxscope
