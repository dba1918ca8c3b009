#pragma once
// A car skin: its templates, price, shop order, pictures and handling. Read-only after the
// load; fields are kept exactly as written in the table.
#include <string>
#include <string_view>

#include "platform/framework.h"

namespace game {

class CarTable : public fw::DataRowBase {
  public:
    int Id() const override { return mId; }
    const std::string& PfbName() const { return mPfbName; }        // entity template name
    const std::string& CtrlLogic() const { return mCtrlLogic; }    // logic class that drives it
    int PriceNum() const { return mPriceNum; }                     // coins
    int ShopOrder() const { return mShopOrder; }                   // ascending in the shop
    const std::string& SteerTex() const { return mSteerTex; }      // joystick picture
    const std::string& PreviewImg() const { return mPreviewImg; }  // sprite in the icon atlas
    float Mass() const { return mMass; }                           // rigid body mass
    const std::string& WheelTrailPfb() const { return mWheelTrailPfb; }
    const std::string& SmokeTrailPfb() const { return mSmokeTrailPfb; }
    float MaxSteerAngle() const { return mMaxSteerAngle; }  // degrees at full deflection
    float MotorPower() const { return mMotorPower; }        // torque at full deflection
    float BrakePower() const { return mBrakePower; }        // multiple of MotorPower
    float WheelSpring() const { return mWheelSpring; }      // spring stiffness; damper 0.2 of it
    float SpringLen() const { return mSpringLen; }          // suspension travel
    int Hp() const { return mHp; }                          // hit points
    float MaxSpeed() const { return mMaxSpeed; }            // km/h; no torque above it

    // One text line of the table; false when a column is missing or malformed.
    bool parse_data_row(std::string_view line, const fw::UserData& user_data) override;
    // The binary form: the id and the fields in order.
    bool parse_data_row(fw::BinaryRowReader& reader, const fw::UserData& user_data) override;

  private:
    template <class Reader>
    bool Read(Reader& r);

    int mId = 0;
    std::string mPfbName, mCtrlLogic;
    int mPriceNum = 0, mShopOrder = 0;
    std::string mSteerTex, mPreviewImg;
    float mMass = 0;
    std::string mWheelTrailPfb, mSmokeTrailPfb;
    float mMaxSteerAngle = 0, mMotorPower = 0, mBrakePower = 0, mWheelSpring = 0, mSpringLen = 0;
    int mHp = 0;
    float mMaxSpeed = 0;
};

}  // namespace game
