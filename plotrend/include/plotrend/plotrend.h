/*
 * plotrend — converts one layout of a CAD drawing (DXF or DWG) at a time into a plot file,
 * an image or a document. This is the library's whole C interface.
 *
 * Calling order: the path, font and callback setters; plotrendInit; optionally
 * plotrendSet2004Passwords; plotrendOpen; plotrendGetLayoutCount / plotrendGetLayoutInfo /
 * plotrendApplyPreconversion; plotrendSetDefaultParams on a local PLOTREND_PARAMS and the caller's
 * changes; plotrendConvertLayout once per layout; plotrendClose.
 *
 * The library keeps one process-wide state (one open drawing) and is not reentrant: call it from
 * one thread at a time. Callbacks run on the calling thread inside the call that triggers them.
 * Strings are zero-terminated UTF-8 (the system code page of this platform). Records keep the
 * field order and natural alignment of the interface; their offsets are checked at build time.
 */
#ifndef PLOTREND_PLOTREND_H
#define PLOTREND_PLOTREND_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PLOTREND_API __attribute__((visibility("default")))
/* doubles sit on 8-byte boundaries in every build, as the interface's offsets require */
typedef double plotrend_double __attribute__((aligned(8)));
#else
#define PLOTREND_API
typedef double plotrend_double;
#endif

/* ---- constants ------------------------------------------------------------------------------ */

enum {
    /* outputFormat */
    FORMAT_NONE = -1, FORMAT_TIFF = 0, FORMAT_JPEG = 1, FORMAT_PNG = 2, FORMAT_DIB = 3,
    FORMAT_PDF = 10, FORMAT_EPS = 11, FORMAT_HPGL = 12, FORMAT_EMF = 13, FORMAT_WMF = 14,
    FORMAT_SVG = 15, FORMAT_DWF = 16,
    /* units of the six size fields */
    PARAMS_UNITS_PIXELS = 0, PARAMS_UNITS_MM = 1, PARAMS_UNITS_CM = 2, PARAMS_UNITS_INCH = 3,
    PARAMS_UNITS_PLOTTER = 4, /* 1/40 mm; set only by the library on its own working copy */
    /* rotation */
    ROTATION_0 = 0, ROTATION_90 = 1, ROTATION_180 = 2, ROTATION_270 = 3,
    /* outputVersion (DWF) */
    VERSION_DWF_V42 = 42, VERSION_DWF_V55 = 55, VERSION_DWF_V60 = 60,
    /* outputCompression */
    TIFF_COMPRESSION_NONE = 1, TIFF_COMPRESSION_CCITTRLE = 2, TIFF_COMPRESSION_CCITTFAX3 = 3,
    TIFF_COMPRESSION_CCITTFAX4 = 4, TIFF_COMPRESSION_LZW = 5, TIFF_COMPRESSION_JPEG = 7,
    TIFF_COMPRESSION_PACKBITS = 32773,
    COMPRESSION_DWF_ASCII = 0, COMPRESSION_DWF_BINARY_COMPRESSED = 1, COMPRESSION_DWF_BINARY = 2,
    COMPRESSION_PDF_COMPRESSED = 0, COMPRESSION_PDF_ASCII = 1,
    /* outputLayoutConversion */
    LAYOUT_CONVERSION_DWF_MULTI_FILE = 0, LAYOUT_CONVERSION_DWF_SINGLE_FILE = 1,
    LAYOUT_CONVERSION_TIFF_MULTI_FILE = 0, LAYOUT_CONVERSION_TIFF_SINGLE_FILE = 1,
    LAYOUT_CONVERSION_PDF_DEFAULT = 0, LAYOUT_CONVERSION_PDF_PACK_LAYOUTS = 1, LAYOUT_CONVERSION_PDF_PACK_ALL = 2,
    /* colormode */
    COLORMODE_RGB = 0, COLORMODE_GRAYSCALE = 1, COLORMODE_BILEVEL = 2,
    /* colorDepth */
    COLORDEPTH_1 = 1, COLORDEPTH_4 = 4, COLORDEPTH_8 = 8, COLORDEPTH_16 = 16, COLORDEPTH_24 = 24, COLORDEPTH_32 = 32,
    /* zoommode */
    ZOOM_EXTENTS = 0, ZOOM_LIMITS = 1, ZOOM_LASTSAVED = 2,
    /* linecaps */
    LINECAPS_SQUARE = 0, LINECAPS_ROUNDED = 1,
    /* color2widthUnits */
    UNITS_MM = 0, UNITS_POINT = 1, UNITS_DRAWING = 2,
    /* PLOTREND_LAYOUT_INFO.type and the layout argument */
    LAYOUT_MODEL_SPACE_ = 0, LAYOUT_PAPER_SPACE_ = 1, LAYOUT_CURRENT_ = -1,
    /* flags of plotrendGetLayoutInfo */
    LAYOUT_CALC_FLAG_NONE_ = 0, LAYOUT_CALC_FLAG_EXTENTS_ = 1, LAYOUT_CALC_FLAG_LAST_SAVED_ = 2,
    /* PLOTREND_STAMP */
    STAMP_ENABLE_NONE = 0, STAMP_ENABLE_STAMP = 1, STAMP_ENABLE_WATERMARK = 2,
    STAMP_TYPE_TEXT = 0, STAMP_TYPE_DXFDWG = 1, STAMP_TYPE_IMAGE = 2,
    STAMP_ROTATION_0 = 0, STAMP_ROTATION_90_LEFT = 1, STAMP_ROTATION_90_RIGHT = 2, STAMP_ROTATION_180 = 3,
    STAMP_POSITION_TOPLEFT = 0, STAMP_POSITION_TOPRIGHT = 1, STAMP_POSITION_BOTTOMLEFT = 2,
    STAMP_POSITION_BOTTOMRIGHT = 3, STAMP_POSITION_CENTER = 4,
    /* phase callback */
    PHASE_LOADING = 0, PHASE_VECTORIZATION = 1, PHASE_RASTERIZATION = 2, PHASE_DIRECT_VECTORIZATION = 3,
    /* error callback codes */
    ERR_INTERNAL = -1,
    ERR_UNABLE_TO_OPEN_INPUT_FILE = 0, ERR_UNABLE_TO_OPEN_FONT_FILE = 1, ERR_UNABLE_TO_OPEN_XREF_FILE = 2,
    ERR_INIT_FAILED = 101, ERR_CONVERSION_FAILED = 102, ERR_ABORT = 103, ERR_UNABLE_WRITE_TO_OUTPUT = 104,
    ERR_OUT_OF_MEMORY = 105,
    INFO_IMAGE_TYPE_AND_NAME = 1000, INFO_IMAGE_SIZE = 1001,
    ERR_FILE_AC2004_IS_ENCRYPTED = 2000, ERR_FILE_AC2004_WRONG_PASSWORD = 2001
};

/* ---- records -------------------------------------------------------------------------------- */

typedef struct PLOTREND_COLOR {
    unsigned char r, g, b;
} PLOTREND_COLOR;

typedef struct PLOTREND_COLOR_TO_WIDTH_MAP {
    int keyColor;             /* colour index */
    const char* keyLinetype;  /* linetype name; "" matches any linetype */
    plotrend_double value;    /* width, in color2widthUnits */
} PLOTREND_COLOR_TO_WIDTH_MAP;

typedef struct PLOTREND_PARAMS {
    int size;                          /* callers set the size of the record; not read */
    int autoSizeDetectFromInputFile;   /* take page size, margins and rotation from the layout */
    int units;                         /* of width, height and the margins: PARAMS_UNITS_* */
    int width, height;
    int marginLeft, marginTop, marginRight, marginBottom;
    int autoFitOrientation;            /* swap width and height to suit the drawing */
    plotrend_double dpiResolution;     /* dots per inch */
    int rotation;                      /* ROTATION_* */
    int outputFormat;                  /* FORMAT_* */
    int outputVersion;                 /* VERSION_DWF_* */
    int outputCompression;
    int outputLayoutConversion;
    int outputJpegQuality;
    int outputPngTransparency;
    int colormode;                     /* COLORMODE_* */
    int colorDepth;                    /* COLORDEPTH_* */
    PLOTREND_COLOR bgcolor;            /* followed by one byte of padding */
    int zoommode;                      /* ZOOM_* */
    PLOTREND_COLOR_TO_WIDTH_MAP* color2widthMap;
    int color2widthMapSize;
    int linecaps;                      /* LINECAPS_* */
    int color2widthUnits;              /* UNITS_* */
    int color2widthMode;               /* 0 none, 1 table, 2 line weights, 3 plot style file */
    int arcInterpolationQuality;
    int clipBoundaryQuality;
    int displayProxiesAsAcis;
    int reserved1;
    int reserved2;
    const char* plotStyleFilePath;     /* CTB file for color2widthMode 3 */
} PLOTREND_PARAMS;

typedef struct PLOTREND_LAYOUT_INFO {
    char name[256];
    int type;                 /* LAYOUT_MODEL_SPACE_ or LAYOUT_PAPER_SPACE_ */
    int id;                   /* the index asked for (LAYOUT_CURRENT_ for the current layout) */
    int validPlotSettings;    /* 1 when paper size and margins are usable */
    plotrend_double paperwidth, paperheight;  /* millimetres */
    plotrend_double leftmargin, bottommargin, rightmargin, topmargin;
    int plotpaperunits;
    int rotation;
    plotrend_double limmin[2], limmax[2];
    plotrend_double extmin[3], extmax[3];
    plotrend_double windowmin[2], windowmax[2];
    plotrend_double extentsWidth, extentsHeight;  /* with LAYOUT_CALC_FLAG_EXTENTS_ */
    plotrend_double windowWidth, windowHeight;    /* with LAYOUT_CALC_FLAG_LAST_SAVED_ */
} PLOTREND_LAYOUT_INFO;

typedef struct PLOTREND_LAYER_INFO {
    int unused;               /* not written by the library */
    char name[256];           /* at most 255 bytes */
    int isFrozen, isLocked, isOff, isPlottable;
} PLOTREND_LAYER_INFO;

typedef struct PLOTREND_LAYER_VISIBILITY_MAP {
    const char* name;
    int visible;              /* non-zero visible, 0 hidden */
} PLOTREND_LAYER_VISIBILITY_MAP;

typedef struct PLOTREND_PRECONVERSION_PARAMS {
    int hideViewportBoundary;
    PLOTREND_LAYER_VISIBILITY_MAP* layerVisibilityMap;
    int layerVisibilityMapSize;
} PLOTREND_PRECONVERSION_PARAMS;

typedef struct PLOTREND_IMAGE_INFO {
    const char* m_pchTitle;
    const char* m_pchArtist;
    const char* m_pchCopyright;
    const char* m_pchDescription;
} PLOTREND_IMAGE_INFO;

typedef struct PLOTREND_STAMP {
    int m_nEnableStamp;       /* STAMP_ENABLE_* */
    int m_nType;              /* STAMP_TYPE_* */
    const char* m_pchText;
    const char* m_pchTextFont;
    int m_nTextSize;
    int m_nTextRotation;      /* STAMP_ROTATION_* */
    int m_nTextColor;         /* RGB, red in the low byte */
    const char* m_pchDxfdwgFile;
    const char* m_pchImageFile;
    int m_nPosition;          /* STAMP_POSITION_* */
    int m_nHorzPos;
    int m_nVertPos;
} PLOTREND_STAMP;

/* Options of plotrendDetectSizeFromDrawing, passed by value (four bytes). */
typedef struct AutoSizeDetectInfo {
    unsigned char usePaper;       /* take the layout's paper */
    unsigned char applyRotation;  /* turn the page by the layout's plot rotation */
    unsigned char measure;        /* measure the drawing (zoommode) when the paper is unusable */
    unsigned char shrink;         /* halve until it fits the size given before */
} AutoSizeDetectInfo;

/* ---- callbacks ------------------------------------------------------------------------------ */

typedef void (*PLOTREND_ERROR_CALLBACK)(int code, const char* text1, const char* text2, const char* text3);
typedef void (*PLOTREND_PROGRESS_CALLBACK)(int percent);
typedef void (*PLOTREND_PHASE_CALLBACK)(int phase);
typedef int (*PLOTREND_ABORT_CALLBACK)(void);

/* ---- functions ------------------------------------------------------------------------------ */

#ifdef __cplusplus
PLOTREND_API int plotrendInit(void);
#else
PLOTREND_API int plotrendInit(); /* arguments are accepted and ignored */
#endif
PLOTREND_API int plotrendTerminate(void);
PLOTREND_API void plotrendSetFontsPath(const char* list);
PLOTREND_API void plotrendSetXrefPath(const char* list);
PLOTREND_API void plotrendSetDefaultFont(const char* name);
PLOTREND_API int plotrendSetRecalculateTextWidth(int flag);
PLOTREND_API void plotrendSet2004Passwords(const char** passwords, int count);
PLOTREND_API int plotrendSetErrorCallback(PLOTREND_ERROR_CALLBACK callback);
PLOTREND_API int plotrendSetProgressCallback(PLOTREND_PROGRESS_CALLBACK callback);
PLOTREND_API int plotrendSetPhaseCallback(PLOTREND_PHASE_CALLBACK callback);
PLOTREND_API int plotrendSetAbortCallback(PLOTREND_ABORT_CALLBACK callback);
PLOTREND_API int plotrendOpen(const char* file);
PLOTREND_API int plotrendClose(void);
PLOTREND_API int plotrendGetLayoutCount(void);
PLOTREND_API int plotrendGetLayoutInfo(PLOTREND_LAYOUT_INFO* info, int index, int flags);
PLOTREND_API int plotrendGetLayerCount(void);
PLOTREND_API int plotrendGetLayerInfo(PLOTREND_LAYER_INFO* info, unsigned int index);
PLOTREND_API int plotrendSetDefaultParams(PLOTREND_PARAMS* params);
PLOTREND_API int plotrendSetDefaultPreconversionPrams(PLOTREND_PRECONVERSION_PARAMS* params);
PLOTREND_API int plotrendApplyPreconversion(PLOTREND_PRECONVERSION_PARAMS* params);
PLOTREND_API int plotrendSetImageInfo(PLOTREND_IMAGE_INFO* info);
PLOTREND_API int plotrendSetDefaultImageInfo(PLOTREND_IMAGE_INFO* info);
PLOTREND_API int plotrendSetStamp(PLOTREND_STAMP* stamp);
PLOTREND_API int plotrendSetDefaultStamp(PLOTREND_STAMP* stamp);
PLOTREND_API int plotrendDetectSizeFromDrawing(PLOTREND_PARAMS* params, int layout, AutoSizeDetectInfo options);
PLOTREND_API int plotrendConvertLayout(const char* outputFile, const PLOTREND_PARAMS* params, int layout, int pageCount);
PLOTREND_API int plotrendConvert(const char* inputFile, const char* outputFile, const PLOTREND_PARAMS* params);
PLOTREND_API int getConversionContext(void);
PLOTREND_API int plotrendIsAbort(void);

#ifdef __cplusplus
}
#endif

#endif /* PLOTREND_PLOTREND_H */
