<?xml version="1.0" encoding="UTF-8"?>
<Interface version="1">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>301</DeviceIdentifier><DeviceFirmwareVersion>110</DeviceFirmwareVersion><DeviceHardwareVersion>1</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Module summary</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Karvo KM8DI 8 Digital Inputs</Description><ExpandedName>KM8DI</ExpandedName><UniqueIdentifier>SCR_KM8DI_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_DI1_MODE</Register><Register>HR_DI1_FILTER</Register><Register>HR_DI2_MODE</Register><Register>HR_DI2_FILTER</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module state</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Identification and live values</Description><ExpandedName>KM8DI status</ExpandedName><UniqueIdentifier>SCR_KM8DI_STATUS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_STATUS</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module channels</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Settings of every channel</Description><ExpandedName>KM8DI channels</ExpandedName><UniqueIdentifier>SCR_KM8DI_CHANNELS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_DI1_MODE</Register><Register>HR_DI1_FILTER</Register><Register>HR_DI2_MODE</Register><Register>HR_DI2_FILTER</Register><Register>HR_DI3_MODE</Register><Register>HR_DI3_FILTER</Register><Register>HR_DI4_MODE</Register><Register>HR_DI4_FILTER</Register><Register>HR_DI5_MODE</Register><Register>HR_DI5_FILTER</Register><Register>HR_DI6_MODE</Register><Register>HR_DI6_FILTER</Register><Register>HR_DI7_MODE</Register><Register>HR_DI7_FILTER</Register><Register>HR_DI8_MODE</Register><Register>HR_DI8_FILTER</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
</Interface>
