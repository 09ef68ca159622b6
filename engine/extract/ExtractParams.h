// ExtractParams: every tuning constant of minutiae extraction, with its default.
//
// Lengths are pixels at 500 dpi (the working resolution; one ridge period is 8..12 pixels
// there), angles are radians. Defaults are sound for contact sensors at 500 dpi; a caller
// changes single fields, e.g. `ExtractParams p; p.filter.borderMargin = 8;`. Plain data.
#pragma once

namespace lumo::engine {

struct ContrastParams {
    // Half side of the window of the local mean and spread. About three ridge periods: large
    // enough to hold ridges and valleys, small enough to follow pressure changes.
    int radius = 15;
    // Spread (grey levels) below which a window counts as flat; keeps noise in empty
    // background from being amplified to full contrast.
    float minSpread = 4.0f;
    // Normalised values are clipped to +-clip spreads (specks and scars do not dominate).
    float clip = 2.5f;
};

struct OrientationParams {
    // Half side of the window averaging the gradient tensor (about two ridge periods). The
    // tensor is kept per 2 x 2 pixel cell, so the radii below are rounded up to even numbers.
    int tensorRadius = 8;
    // Half side of the second, larger smoothing of the orientation vectors (bridges scars,
    // creases and noise).
    int smoothRadius = 12;
    // Where the flow is unclear (coherence below clearCoherence, fully below noisyCoherence)
    // the orientation is blended with a further smoothing of this half side. Dotted, pored and
    // faint presses sit between 0.5 and 0.8 over much of the print; blending from 0.6 to 0.9
    // rather than 0.5 to 0.8 steadies their flow and lowered FNMR at 10 on the benchmark sets
    // and their resampled copies, while clear flow (cores, deltas) keeps the tight smoothing.
    int wideSmoothRadius = 12;
    float noisyCoherence = 0.6f;
    float clearCoherence = 0.9f;
    // 3 x 3 box blurs of the image before taking gradients (2 passes ~ Gaussian sigma 1.2).
    int preSmoothPasses = 2;
};

struct SegmentationParams {
    int blockSize = 8;      // mask is decided per block of this side
    int windowRadius = 10;  // half side of the window measuring a block's spread
    // A block is print when its spread exceeds both an absolute floor (grey levels) and a
    // fraction of the spread of the clearest print blocks (90th percentile).
    float minSpread = 7.0f;
    float relativeSpread = 0.28f;
    float clearestPercentile = 0.9f;  // which block spread stands for the clearest print
    // ...and its ridge flow is at least this coherent (not noise). Kept low: blocks of dotted or
    // pored ridges near the edge of a print fall below 0.12, and an image of uniform noise
    // passes 0.12 as well (the quality check refuses it for unclear flow).
    float minCoherence = 0.06f;
    int smoothingPasses = 2;  // majority votes over 3 x 3 blocks, to close ragged edges
    int closingRadius = 2;    // blocks; closes notches and gaps in the print's outline
};

struct FrequencyParams {
    int blockSize = 16;      // period is measured per block of this side
    int across = 22;         // half length of the profile across the ridges
    int along = 6;           // half width averaged along the ridges
    float minPeriod = 5.0f;  // plausible ridge periods at 500 dpi, pixels
    float maxPeriod = 15.0f;
    float defaultPeriod = 9.0f;  // used when no block gives a clear period
    float minPeak = 0.25f;       // autocorrelation peak (relative) for a block to count
    // Multiples of the period peak about as high as the period itself: the first peak at least
    // this share of the highest is the period.
    float firstPeakShare = 0.8f;
    // Share of the profile's bins that must hold pixels (blocks at the image's edge have fewer).
    float minProfileCoverage = 0.75f;
};

struct EnhanceParams {
    int alongRadius = 11;                // taps along the ridge on each side
    float alongSigma = 7.0f;             // Gaussian smoothing along the ridge
    int acrossRadius = 8;                // taps across the ridge on each side
    float acrossSigmaPerPeriod = 0.42f;  // Gaussian across the ridge, in ridge periods
    int angleSteps = 32;                 // orientations in the filter bank (over pi)
    float periodStep = 0.5f;             // period resolution of the filter bank, pixels
};

struct BinarizeParams {
    int minRidgeArea = 20;   // smaller ridge specks are dropped (pixels)
    int minValleyArea = 40;  // smaller holes in ridges are filled (sweat pores)
};

struct MinutiaeParams {
    int directionLength = 10;  // ridge is followed this far to find a minutia's direction
    int traceLength = 24;      // longest ridge piece followed to find linked minutiae
    // The smoothed flow gives a minutia's direction unless the traced ridge bends away from it
    // by this much or more (radians).
    float bendAngle = 0.6f;
    // A minutia's quality (0..1): its flow's coherence times this gain, capped at 1, times a
    // border factor rising from minBorderFactor at the print's edge to 1 at borderDistance
    // pixels inside it.
    float coherenceGain = 1.4f;
    float borderDistance = 32.0f;
    float minBorderFactor = 0.25f;
};

struct FilterParams {
    float borderMargin = 12.0f;   // minutiae closer to the edge of the print are dropped
    int spurLength = 12;          // ending linked to a fork by a ridge this short: a spur
    int shortRidgeLength = 16;    // ridge with two endings this short: an island or dot
    int bridgeLength = 12;        // two forks linked this closely: a bridge or a hole
    float breakDistance = 14.0f;  // two endings facing each other this close: a broken ridge
    float breakAngle = 0.8f;      // ...when their directions are this close to opposite
    float minDistance = 5.0f;     // two minutiae this close are noise, whatever they are
    int clusterRadius = 10;       // more than clusterCount minutiae in such a radius: noise
    int clusterCount = 3;
    // Minutiae in flow less coherent than this are dropped (0: none are). Off by default: on
    // dotted, pored or dry prints the whole print has low coherence, and a cut there drops the
    // true minutiae with the false ones; a minutia's quality follows the coherence, and the
    // matcher weighs pairs by quality instead.
    float minCoherence = 0.0f;
    int maxMinutiae = 128;  // best by quality are kept when more are found
};

struct QualityParams {
    float minArea = 12000.0f;      // print area below this (pixels, ~31 mm^2): too small
    float minEmptyArea = 1500.0f;  // below this no print is taken to be present at all
    // Median spread of the print (grey levels) below this: too faint. Light presses on optical
    // sensors keep clean ridges down to a spread of about 8, which contrast normalisation
    // brings out fully (at 10, a light finger's every press was refused though they match
    // each other well); below it the ridges break up into grain.
    float minContrast = 8.0f;
    int contrastBlockSize = 16;  // the spread is measured per block of this side
    // Fraction of print with coherent flow below this: unclear. Dry and pored fingers on
    // small sensors reach only 0.2 to 0.4 and still match well; uniform noise stays below.
    float minClearFraction = 0.2f;
    float clearCoherence = 0.45f;  // coherence counting as clear flow
    int minMinutiae = 8;           // fewer minutiae: too few to match
};

// Prints whose ridges run closer together than the stages' lengths expect (thin or young
// fingers, sensors that report a lower resolution than they have) lose minutiae: the filters
// merge neighbouring ridges and the noise cuts take true minutiae for close pairs. Such a print
// is enlarged until its median ridge period reaches targetPeriod, extracted there, and its
// minutiae are mapped back to the image's own scale, so templates keep true distances.
struct ScaleParams {
    float targetPeriod = 9.75f;  // pixels; 0 turns the enlargement off
    // Enlargements below this are skipped: resampling blurs a little, which costs more than
    // a slightly dense print does.
    float minEnlargement = 1.08f;
    // The most a print is enlarged (cost grows with the area; 1.2 gives as much as 1.5 did).
    float maxEnlargement = 1.2f;
    // Only the print and this margin around it (pixels at 500 dpi) are enlarged.
    int cropMargin = 24;
};

struct ExtractParams {
    ScaleParams scale;
    ContrastParams contrast;
    OrientationParams orientation;
    SegmentationParams segmentation;
    FrequencyParams frequency;
    EnhanceParams enhance;
    BinarizeParams binarize;
    MinutiaeParams minutiae;
    FilterParams filter;
    QualityParams quality;
};

}  // namespace lumo::engine
