#include "visuals/Efx3dPrimitiveKinds.h"

// Each kind numbers its parameters from 0 in the order of its display names and transfers them
// in its file order; the two orders differ.

// Cylinder

const char* CEfx3dCylinder::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dCylinder::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dCylinder::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// Sphere

const char* CEfx3dSphere::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dSphere::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dSphere::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// Rectangle

const char* CEfx3dRectangle::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dRectangle::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dRectangle::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// FlatTorus

const char* CEfx3dFlatTorus::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dFlatTorus::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dFlatTorus::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// Lissajou

const char* CEfx3dLissajou::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dLissajou::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dLissajou::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// Particle

const char* CEfx3dParticle::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dParticle::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dParticle::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// MeshObject

const char* CEfx3dMeshObject::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dMeshObject::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dMeshObject::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// Sound

const char* CEfx3dSound::GetParameterName(int index) const {
  return GetCommonParameterName(index, false);
}

CEfx3dParameter* CEfx3dSound::GetParameter(int index) {
  return GetCommonParameter(index, false);
}

void CEfx3dSound::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}});
}

// Torus

const char* CEfx3dTorus::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dTorus::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dTorus::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// Light

const char* CEfx3dLight::GetParameterName(int index) const {
  return GetCommonParameterName(index, false);
}

CEfx3dParameter* CEfx3dLight::GetParameter(int index) {
  return GetCommonParameter(index, false);
}

void CEfx3dLight::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}});
}

// Plasma

const char* CEfx3dPlasma::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dPlasma::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dPlasma::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"addC", &AdditiveColor}});
}

// GenerateEvent

const char* CEfx3dGenerateEvent::GetParameterName(int index) const { return nullptr; }

CEfx3dParameter* CEfx3dGenerateEvent::GetParameter(int index) { return nullptr; }

void CEfx3dGenerateEvent::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}});
}

// FantasyStar

const char* CEfx3dFantasyStar::GetParameterName(int index) const {
  return GetCommonParameterName(index, true);
}

CEfx3dParameter* CEfx3dFantasyStar::GetParameter(int index) {
  return GetCommonParameter(index, true);
}

void CEfx3dFantasyStar::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"addC", &AdditiveColor}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"effE", nullptr}});
}

// SpotLight

const char* CEfx3dSpotLight::GetParameterName(int index) const {
  return GetCommonParameterName(index, false);
}

CEfx3dParameter* CEfx3dSpotLight::GetParameter(int index) {
  return GetCommonParameter(index, false);
}

void CEfx3dSpotLight::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}});
}
