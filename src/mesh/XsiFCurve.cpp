/*
 * Consumes curve and transform-animation bodies as whole blocks, so keys and curves stay empty.
 */
#include "mesh/XsiFCurve.h"

#include "mesh/XsiTokens.h"

bool CXsiFCurve::Read(CTextReader& reader) { return XsiSkipBlock(reader); }

bool CXsiFCurveSet::ReadCurve(CTextReader& reader) { return XsiSkipBlock(reader); }

bool CXsiFCurveSet::ReadTransformAnimation(CTextReader& reader) { return XsiSkipBlock(reader); }
