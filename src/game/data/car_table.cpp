/*
 * Fills a car row from text or binary: both overloads wrap their input in a reader and pass it to
 * one Read template.
 */
#include "game/data/car_table.h"

#include "game/data/data_row_reader.h"

namespace game {

// The order of these calls is the column order in both forms, so a new field must go in at its
// column's place.
template <class Reader>
bool CarTable::Read(Reader& r) {
    r.ReadId(mId);
    r.Read(mPfbName);
    r.Read(mCtrlLogic);
    r.Read(mPriceNum);
    r.Read(mShopOrder);
    r.Read(mSteerTex);
    r.Read(mPreviewImg);
    r.Read(mMass);
    r.Read(mWheelTrailPfb);
    r.Read(mSmokeTrailPfb);
    r.Read(mMaxSteerAngle);
    r.Read(mMotorPower);
    r.Read(mBrakePower);
    r.Read(mWheelSpring);
    r.Read(mSpringLen);
    r.Read(mHp);
    r.Read(mMaxSpeed);
    return r.ok();
}

bool CarTable::parse_data_row(std::string_view text, const fw::UserData&) {
    DataRowTextReader r(text);
    return Read(r);
}

bool CarTable::parse_data_row(fw::BinaryRowReader& reader, const fw::UserData&) {
    DataRowBinaryReader r(reader);
    return Read(r);
}

}  // namespace game
