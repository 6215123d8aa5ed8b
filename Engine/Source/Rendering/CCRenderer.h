// The engine side of the renderer: the shader programs and their uniforms, the cached GL
// state every draw goes through, matrix upload and the small debug drawing helpers.
#ifndef CCRENDERER_H
#define CCRENDERER_H

#include "Rendering/CCFrameBufferManager.h"
#include "Rendering/CCMatrix.h"
#include "Tools/CCBaseTypes.h"

class QOpenGLShaderProgram;

// Uniform slots, in the order every program record keeps their locations.
enum CCShaderUniform
{
    UNIFORM_MODELVIEWPROJECTIONMATRIX,
    UNIFORM_MODELVIEWMATRIX,
    UNIFORM_MODELCOLOUR,
    UNIFORM_MODELNORMALMATRIX,
    UNIFORM_LIGHTPOSITION,
    UNIFORM_LIGHTDIFFUSE,
    UNIFORM_CAMERAPOSITION,
    UNIFORM_DIFFUSETEXTURE,
    UNIFORM_ENVTEXTURE,
    TOTAL_UNIFORMS
};

// Fixed for every program.
enum CCShaderAttribute
{
    ATTRIB_VERTEX,
    ATTRIB_TEXCOORD,
    ATTRIB_COLOUR,
    ATTRIB_NORMAL,
};

extern const char *const CCShaderUniformNames[TOTAL_UNIFORMS];

// One linked program.
struct CCShader
{
    explicit CCShader(const char *name) : name(name)
    {
        for (int i = 0; i < TOTAL_UNIFORMS; ++i)
        {
            uniforms[i] = -1;
        }
    }

    const char *name;
    int uniforms[TOTAL_UNIFORMS];
    QOpenGLShaderProgram *program = nullptr;
    // The GL name of the linked program.
    unsigned programId = 0;
};

class CCRenderer
{
public:
    CCRenderer();
    virtual ~CCRenderer();
    CCRenderer(const CCRenderer &) = delete;
    CCRenderer &operator=(const CCRenderer &) = delete;

    virtual void clear();
    virtual void endFrame() {}
    virtual int uniformLocation(const char *name) = 0;
    virtual bool loadShader(CCShader *shader) = 0;
    virtual bool loadShaders();
    virtual bool setupDevice() { return true; }
    // The view's size in device pixels, written into the screen's frame-buffer record.
    virtual void getScreenSize(CCFrameBufferObject &screen) = 0;
    // Re-reads the view's size (device pixels) into the screen size and the screen record.
    virtual void refreshScreenSize() = 0;
    // The GL frame buffer object that stands for the screen (a widget draws into its own).
    virtual unsigned screenFrameBuffer() const { return 0; }

    bool setup(bool clearColour);
    void setupOpenGL();
    void updateScreenSize();
    CCShader *createShader(const char *name);
    bool setShader(const char *name, bool useVertexColours = false, bool useVertexNormals = false);

    void setShaderUniformVector4(int uniform, float x, float y, float z, float w);
    void setShaderUniformVector3(int uniform, float x, float y, float z);
    void setShaderUniformMatrix(int uniform, const CCMatrix &matrix);

    // Device pixels: what viewports, scissors and frame buffers are measured in.
    float screenWidth = 0.0f, screenHeight = 0.0f;
    float inverseScreenWidth = 0.0f, inverseScreenHeight = 0.0f;
    float aspectRatio = 1.0f;
    bool clearColourBuffer = true;
    CCFrameBufferManager frameBufferManager;
    CCShader *currentShader = nullptr;
    CCList<CCShader *> shaders;
    bool openGL2 = false;

    // The view's size in logical (widget) pixels, in which mouse and touch positions arrive;
    // it differs from the screen size when the display is scaled.
    float logicalWidth = 0.0f, logicalHeight = 0.0f;
    float inverseLogicalWidth = 0.0f, inverseLogicalHeight = 0.0f;

private:
    // Uploads the cached state to a program that has just been bound.
    void applyCachedState();
};

// Stops the process when OpenGL reports an error (set-up steps check after each stage).
void CCCheckGLError(const char *file, int line);

// Cached GL state. Everything here runs on the thread that owns the GL context.
void GLResetStateCache();
void GLEnableDepthTest();
void GLDisableDepthTest();
bool GLIsDepthTestEnabled();
void GLEnableBlend();
void GLDisableBlend();
bool GLIsBlendEnabled();
void GLSetProjectionEnabled(bool enabled);
bool GLIsProjectionEnabled();
void GLColor4f(float r, float g, float b, float a);
void GLColor4f(const CCColour &colour);
const CCColour &GLCurrentColour();
void GLVertexPointer(int size, unsigned type, int stride, const void *pointer);
void GLTexCoordPointer(const float *pointer);
void GLSetDefaultTexCoords();
const float *GLDefaultTexCoords();
void GLVertexAttribPointer(unsigned index, int size, unsigned type, bool normalised, int stride, const void *pointer);
// Uploads the matrices of the current camera's stack top for the next draw.
void GLUpdateMatrices();

// Debug and utility drawing with the current colour and texture.
void CCRenderCube(bool outline);
void CCRenderCubeMinMax(const CCVector3 &min, const CCVector3 &max, bool outline);
void CCRenderLine(const CCVector3 &start, const CCVector3 &end);
void CCRenderSquare(const CCVector3 &start, const CCVector3 &end);
void CCRenderRectangle(float x1, float y1, float x2, float y2, bool outline);
void CCRenderRectanglePoint(float centreX, float centreY, float halfWidth, float halfHeight, bool outline);

#endif
